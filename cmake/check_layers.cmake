# Fails when a file of src/ includes a header of a layer above its own. The layers, lowest first:
# util, store, schema, host, access; include/yrdb is open to all but util.
#   cmake -DSOURCE_DIR=<src> -DSTAMP=<file> -P check_layers.cmake

cmake_minimum_required(VERSION 3.24)

set(allowed_util util)
set(allowed_store store util yrdb)
set(allowed_schema schema store util yrdb)
set(allowed_host host schema store util yrdb)
set(allowed_access access host schema store util yrdb)

set(violations "")
foreach(layer util store schema host access)
  file(GLOB files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cc"
                  "${SOURCE_DIR}/${layer}/*/*.h" "${SOURCE_DIR}/${layer}/*/*.cc")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"/]+)/.*" "\\1" folder "${line}")
      if(NOT folder IN_LIST allowed_${layer})
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
        string(STRIP "${line}" line)
        list(APPEND violations "  ${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "These includes reach a layer above their own "
                      "(util < store < schema < host < access):\n${text}")
endif()
file(TOUCH "${STAMP}")
