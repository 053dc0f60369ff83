# Compiles the interior template against one fixture book: FIXTURE is a
# folder with book.json and spec.json (and optionally assets/), or BOOK,
# SPEC and ASSETS name them elsewhere; they are served at the
# root beside the template as main.orv, with the drop-capital package and the
# built-in fonts. The `orvel compile` page lines and the text of every page
# (`pdftotext -layout`, pages separated by form feeds) are compared with
# FIXTURE/expected.txt.
get_filename_component(name ${FIXTURE} NAME)
set(work ${WORK}/${name})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(COPY ${FIXTURE}/ DESTINATION ${work} PATTERN "expected.txt" EXCLUDE)
if(DEFINED BOOK)
  configure_file(${BOOK} ${work}/book.json COPYONLY)
endif()
if(DEFINED SPEC)
  configure_file(${SPEC} ${work}/spec.json COPYONLY)
endif()
if(DEFINED ASSETS)
  file(COPY ${ASSETS} DESTINATION ${work})
endif()
configure_file(${TEMPLATE} ${work}/main.orv COPYONLY)
execute_process(COMMAND ${ORVEL} compile --root ${work} --package-dir ${PACKAGES}
                        --font-dir ${FONTS} --untagged ${work}/main.orv ${work}/out.pdf
                OUTPUT_VARIABLE log ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "compile of ${name} failed (${code}):\n${log}${err}")
endif()
execute_process(COMMAND pdftotext -layout ${work}/out.pdf -
                OUTPUT_VARIABLE text RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "pdftotext failed on ${name}")
endif()
execute_process(COMMAND /usr/bin/python3 ${BOXES} ${work}/out.pdf
                OUTPUT_VARIABLE boxes ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "reading the page boxes of ${name} failed:\n${err}")
endif()
set(actual "${log}--- text\n${text}--- boxes\n${boxes}")
file(READ ${FIXTURE}/expected.txt expected)
if(NOT actual STREQUAL expected)
  file(WRITE ${work}/actual.txt "${actual}")
  message(FATAL_ERROR "${name} differs (actual in ${work}/actual.txt):\n--- expected\n${expected}--- actual\n${actual}")
endif()
file(REMOVE_RECURSE ${work})
