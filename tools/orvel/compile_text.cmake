# Runs `orvel compile --untagged` on INPUT into a PDF under WORK and compares
# the text pdftotext finds on its pages with INPUT's .txt beside it; each
# page's text ends with a line "--- end of page".
get_filename_component(dir ${INPUT} DIRECTORY)
get_filename_component(name ${INPUT} NAME_WE)
set(expected_file ${dir}/${name}.txt)
if(NOT EXISTS ${expected_file})
  message(FATAL_ERROR "missing expectation ${expected_file}")
endif()
find_program(PDFTOTEXT pdftotext REQUIRED)
file(MAKE_DIRECTORY ${WORK})
set(out ${WORK}/${name}.pdf)
include(${CMAKE_CURRENT_LIST_DIR}/fixture_fonts.cmake)
orvel_fixture_fonts(fonts)
execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${dir} --untagged ${INPUT} ${out}
                OUTPUT_VARIABLE log RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "compile of ${name}.orv failed (${code}):\n${log}")
endif()
execute_process(COMMAND ${PDFTOTEXT} -layout ${out} -
                OUTPUT_VARIABLE text RESULT_VARIABLE code)
file(REMOVE ${out})
if(NOT code EQUAL 0)
  message(FATAL_ERROR "pdftotext failed on ${name}.pdf (${code})")
endif()
string(ASCII 12 form_feed)
string(REPLACE "${form_feed}" "--- end of page\n" text "${text}")
# Trailing blanks of the layout mode say nothing about the pages.
string(REGEX REPLACE " +\n" "\n" text "${text}")
file(READ ${expected_file} expected)
if(NOT text STREQUAL expected)
  message(FATAL_ERROR "page text of ${name}.orv differs:\n--- expected\n${expected}--- actual\n${text}")
endif()
