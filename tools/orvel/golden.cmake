# Runs `orvel eval` (or SUBCOMMAND) on INPUT and compares standard output and
# the exit code with the expectation file beside it (INPUT with .out for
# .orv). An argument line "// args: ..." at the top of INPUT adds options.
if(NOT DEFINED SUBCOMMAND)
  set(SUBCOMMAND eval)
endif()
get_filename_component(dir ${INPUT} DIRECTORY)
get_filename_component(name ${INPUT} NAME_WE)
set(expected_file ${dir}/${name}.out)
if(NOT EXISTS ${expected_file})
  message(FATAL_ERROR "missing expectation ${expected_file}")
endif()
file(STRINGS ${INPUT} first LIMIT_COUNT 1)
set(extra "")
if(first MATCHES "^// args: (.*)$")
  separate_arguments(extra UNIX_COMMAND "${CMAKE_MATCH_1}")
endif()
execute_process(COMMAND ${ORVEL} ${SUBCOMMAND} --root ${dir} ${extra} ${INPUT}
                OUTPUT_VARIABLE out RESULT_VARIABLE code)
set(actual "${out}exit ${code}\n")
file(READ ${expected_file} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output of ${name}.orv differs:\n--- expected\n${expected}--- actual\n${actual}")
endif()
