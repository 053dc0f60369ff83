# Places tests/svg_image/pattern_opacity.svg on a page, compiles it with
# `orvel compile --pretty` and checks that the faded pattern fill is one
# transparency group over all its tiles (one form XObject), not a group or a
# faded paint per tile.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${INPUT} DESTINATION ${WORK})
get_filename_component(name ${INPUT} NAME_WE)
file(WRITE ${WORK}/page.orv "#set page(width: 200pt, height: 150pt, margin: 0pt)\n#image(\"${name}.svg\", width: 200pt, height: 150pt)\n")
include(${CMAKE_CURRENT_LIST_DIR}/fixture_fonts.cmake)
orvel_fixture_fonts(fonts)
execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${WORK} --untagged --pretty ${WORK}/page.orv ${WORK}/page.pdf
                OUTPUT_VARIABLE log ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "compile failed (${code}):\n${log}${err}")
endif()
file(READ ${WORK}/page.pdf pdf)
string(REGEX MATCHALL "/Subtype /Form" forms "${pdf}")
list(LENGTH forms count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the faded pattern fill made ${count} form XObjects, not one group")
endif()
file(REMOVE_RECURSE ${WORK})
