# The include check that guards the layers: a folder passes with includes of itself and of lower
# layers, and fails on an include of a higher one. Run with cmake -DCHECK=<check_includes.cmake>
# -DWORK=<scratch folder> -P check_includes_test.cmake.

set(layers "platform,format,model,storage")
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/model/good.h" "#include <vector>\n#include \"model/other.h\"\n#include \"format/plist.h\"\n#include \"ui_window.h\"\n")
file(WRITE "${WORK}/src/storage/bad.cpp" "#include \"model/good.h\"\n  #  include \"storage/x.h\"\n")
file(WRITE "${WORK}/src/format/bad.h" "#include \"platform/value.h\"\n#include <model/client.h>\n")

function(run_check folder expectPass)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DLAYERS=${layers}
                          -DSOURCE_DIR=${WORK}/src -DSTAMP=${WORK}/${folder}.stamp -P ${CHECK}
                  RESULT_VARIABLE result ERROR_VARIABLE output)
  if(expectPass AND NOT result EQUAL 0)
    message(FATAL_ERROR "src/${folder} should pass:\n${output}")
  endif()
  if(NOT expectPass AND result EQUAL 0)
    message(FATAL_ERROR "src/${folder} should fail")
  endif()
  if(NOT expectPass AND NOT output MATCHES "src/${folder}/bad.h: #include <model/client.h>")
    message(FATAL_ERROR "the failure should name the include:\n${output}")
  endif()
endfunction()

run_check(model TRUE)
run_check(storage TRUE)
run_check(format FALSE)
if(EXISTS "${WORK}/format.stamp")
  message(FATAL_ERROR "a failing folder must not be stamped")
endif()
file(REMOVE_RECURSE "${WORK}")
