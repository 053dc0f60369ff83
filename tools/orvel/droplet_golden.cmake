# Runs `orvel SUBCOMMAND` on INPUT beside a copy of the drop-capital package's
# sources (so the test reaches its inner modules as "src/..."), with the
# package itself importable through PACKAGES, and compares the output and
# exit code with INPUT's .out file as golden.cmake does. PICTURE, when given,
# is served beside it as "picture.png".
# A first line "// args: ..." adds options to `orvel eval`; "// layout: ..."
# runs `orvel layout` with them instead.
get_filename_component(dir ${INPUT} DIRECTORY)
file(STRINGS ${INPUT} first LIMIT_COUNT 1)
set(SUBCOMMAND eval)
set(extra "")
if(first MATCHES "^// (args|layout):(.*)$")
  if(CMAKE_MATCH_1 STREQUAL "layout")
    set(SUBCOMMAND layout)
  endif()
  separate_arguments(extra UNIX_COMMAND "${CMAKE_MATCH_2}")
endif()
get_filename_component(name ${INPUT} NAME_WE)
set(work ${WORK}/${name})
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(COPY ${PACKAGE}/src DESTINATION ${work})
configure_file(${INPUT} ${work}/${name}.orv COPYONLY)
if(DEFINED PICTURE)
  configure_file(${PICTURE} ${work}/picture.png COPYONLY)
endif()
execute_process(COMMAND ${ORVEL} ${SUBCOMMAND} --root ${work} --package-dir ${PACKAGES}
                        --font-dir ${FONTS} ${extra} ${work}/${name}.orv
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE code)
set(actual "${out}exit ${code}\n")
file(READ ${dir}/${name}.out expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "output of ${name}.orv differs:\n--- expected\n${expected}--- actual\n${actual}${err}")
endif()
file(REMOVE_RECURSE ${work})
