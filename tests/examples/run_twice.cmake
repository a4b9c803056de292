# Runs the example twice in a fresh folder: the first run writes the schema baseline, the second
# finds it the same. Run with -P and the variables EXAMPLE, SIZE and FOLDER.

file(REMOVE_RECURSE ${FOLDER})

function(run_example verdict)
  execute_process(COMMAND ${EXAMPLE} ${SIZE} ${FOLDER}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  message("${output}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the example failed with ${result}")
  endif()
  string(FIND "${output}" "mesh.baseline: ${verdict}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the example did not say \"${verdict}\" of the baseline")
  endif()
endfunction()

run_example("none before; written")
run_example("the same as the last one: compatible")
