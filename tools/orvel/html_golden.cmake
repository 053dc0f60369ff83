# Runs `orvel compile INPUT WORK/NAME.html` and compares standard output and
# the exit code with NAME.out beside INPUT (the code on the last line,
# "exit N"); when NAME.html lies beside INPUT, the written file must equal
# it, and every written file must parse under html5lib's strict parser
# (CHECKER).
get_filename_component(dir ${INPUT} DIRECTORY)
get_filename_component(name ${INPUT} NAME_WE)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(written ${WORK}/${name}.html)
include(${CMAKE_CURRENT_LIST_DIR}/fixture_fonts.cmake)
orvel_fixture_fonts(fonts)
execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${dir} ${INPUT} ${written}
                OUTPUT_VARIABLE out RESULT_VARIABLE code)
set(actual "${out}exit ${code}\n")
file(READ ${dir}/${name}.out expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output of ${name}.orv differs:\n--- expected\n${expected}--- actual\n${actual}")
endif()
if(EXISTS ${dir}/${name}.html)
  file(READ ${written} html)
  file(READ ${dir}/${name}.html expected_html)
  if(NOT html STREQUAL expected_html)
    message(FATAL_ERROR "${name}.html differs:\n--- expected\n${expected_html}--- actual\n${html}")
  endif()
endif()
if(EXISTS ${written})
  execute_process(COMMAND /usr/bin/python3 ${CHECKER} ${written}
                  OUTPUT_VARIABLE problem RESULT_VARIABLE parsed)
  if(NOT parsed EQUAL 0)
    message(FATAL_ERROR "html5lib rejects ${name}.html: ${problem}")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
