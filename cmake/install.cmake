# What `cmake --install` puts in place: the exported headers and the library, the simulated host
# with the headers that its users include, and the package files for find_package(YrDbBase).

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(YRDB_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/YrDbBase)
set(yrdb_installed_targets YrDbBase)

install(DIRECTORY include/yrdb TYPE INCLUDE)

if(TARGET orra_simhost)
  list(APPEND yrdb_installed_targets orra_simhost)
  install(FILES simhost/include/simhost/control.h simhost/include/simhost/memory_stream.h
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/simhost)
  # Only the host declarations that those two include.
  install(FILES
    src/host/orra/api.h
    src/host/orra/blocks.h
    src/host/orra/messages.h
    src/host/orra/object_manager.h
    src/host/orra/stream.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/host/orra)
endif()

# The library finds the host library beside it.
set_target_properties(YrDbBase PROPERTIES INSTALL_RPATH $<IF:$<BOOL:${APPLE}>,@loader_path,$ORIGIN>)
# A program that links a sanitized library needs the sanitizers' runtime, and first.
if(YRDB_SANITIZE)
  foreach(target IN LISTS yrdb_installed_targets)
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
  endforeach()
endif()

install(TARGETS ${yrdb_installed_targets} EXPORT YrDbBaseTargets
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT YrDbBaseTargets NAMESPACE YrDbBase:: DESTINATION ${YRDB_PACKAGE_DIR})

configure_package_config_file(cmake/YrDbBaseConfig.cmake.in
  ${PROJECT_BINARY_DIR}/YrDbBaseConfig.cmake INSTALL_DESTINATION ${YRDB_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/YrDbBaseConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/YrDbBaseConfig.cmake
              ${PROJECT_BINARY_DIR}/YrDbBaseConfigVersion.cmake
        DESTINATION ${YRDB_PACKAGE_DIR})
