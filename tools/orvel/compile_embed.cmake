# Runs `orvel compile` on INPUT (tests/embed/NAME.orv, options from a first
# line "// args: ...") into a PDF and compares with NAME.out: the compile's
# output and exit code, then for a written file the `qpdf --check` status,
# the page text (`pdftotext`) and the embedded files (list_attachments.py).
get_filename_component(dir ${INPUT} DIRECTORY)
get_filename_component(name ${INPUT} NAME_WE)
set(out ${WORK}/out.pdf)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(STRINGS ${INPUT} first LIMIT_COUNT 1)
set(extra "")
if(first MATCHES "^// args: (.*)$")
  separate_arguments(extra UNIX_COMMAND "${CMAKE_MATCH_1}")
endif()
execute_process(COMMAND ${ORVEL} compile --root ${dir} ${extra} ${INPUT} ${out}
                OUTPUT_VARIABLE log RESULT_VARIABLE code)
set(actual "${log}exit ${code}\n")
if(code EQUAL 0)
  find_program(QPDF qpdf REQUIRED)
  find_program(PDFTOTEXT pdftotext REQUIRED)
  execute_process(COMMAND ${QPDF} --check ${out} OUTPUT_QUIET RESULT_VARIABLE check)
  execute_process(COMMAND ${PDFTOTEXT} -layout ${out} - OUTPUT_VARIABLE text)
  # pdftotext ends each page with a form feed; CMake strings have no escape for it.
  string(ASCII 12 form_feed)
  string(REGEX REPLACE "[ ${form_feed}]+\n" "\n" text "${text}")
  string(REGEX REPLACE "\n\n+" "\n" text "${text}")
  execute_process(COMMAND /usr/bin/python3 ${LISTER} ${out} OUTPUT_VARIABLE files RESULT_VARIABLE listed)
  string(APPEND actual "qpdf ${check}\n--- text\n${text}--- files (${listed})\n${files}")
endif()
file(READ ${dir}/${name}.out expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output of ${name}.orv differs:\n--- expected\n${expected}--- actual\n${actual}")
endif()
file(REMOVE_RECURSE ${WORK})
