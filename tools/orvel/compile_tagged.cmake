# Runs `orvel compile` (tagged, the default) on INPUT into a PDF in WORK, then
# checks the file: pdfinfo reports it tagged, `qpdf --check` passes, and the
# structure tree that CHECKER (orvel-pdf/tests/scripts/check_tagged.py) prints (with its wiring
# checks) equals INPUT's .tags file beside it; an export that fails is
# compared by its diagnostics and exit code instead. An argument line
# "// args: ..." at the top of INPUT adds options.
get_filename_component(dir ${INPUT} DIRECTORY)
get_filename_component(name ${INPUT} NAME_WE)
set(out ${WORK}/${name}.pdf)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(STRINGS ${INPUT} first LIMIT_COUNT 1)
set(extra "")
if(first MATCHES "^// args: (.*)$")
  separate_arguments(extra UNIX_COMMAND "${CMAKE_MATCH_1}")
endif()
set(expected_file ${dir}/${name}.tags)
if(NOT EXISTS ${expected_file})
  message(FATAL_ERROR "missing expectation ${expected_file}")
endif()
file(READ ${expected_file} expected)
execute_process(COMMAND ${ORVEL} compile --root ${dir} ${extra} ${INPUT} ${out}
                OUTPUT_VARIABLE log RESULT_VARIABLE code)
# An export that fails is compared by its diagnostics, and leaves no file.
if(NOT code EQUAL 0)
  string(REGEX REPLACE "^layouts: [^\n]*\n(page [^\n]*\n)*" "" log "${log}")
  set(actual "${log}exit ${code}\n")
  if(NOT actual STREQUAL expected OR EXISTS ${out})
    message(FATAL_ERROR "tagged export of ${name}.orv:\n--- expected\n${expected}--- actual\n${actual}")
  endif()
  file(REMOVE_RECURSE ${WORK})
  return()
endif()
execute_process(COMMAND pdfinfo ${out} OUTPUT_VARIABLE info RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT info MATCHES "Tagged: +yes")
  message(FATAL_ERROR "pdfinfo does not report a tagged file:\n${info}")
endif()
execute_process(COMMAND qpdf --check ${out} OUTPUT_VARIABLE check RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "qpdf --check failed:\n${check}")
endif()
execute_process(COMMAND /usr/bin/python3 ${CHECKER} ${out}
                OUTPUT_VARIABLE tree ERROR_VARIABLE tree RESULT_VARIABLE code)
set(actual "${tree}exit ${code}\n")
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "structure of ${name}.orv differs:\n--- expected\n${expected}--- actual\n${actual}")
endif()
file(REMOVE_RECURSE ${WORK})
