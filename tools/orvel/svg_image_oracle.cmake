# Places tests/svg_image/NAME.svg (200 x 150 px) on a page of 200 x 150 pt,
# compiles it with `orvel compile`, renders the page with pdftoppm at 72 dpi
# (one pixel per unit) and compares it with rsvg-convert's rendering of the
# file at 96 dpi (one pixel per px) through svg_image_oracle.py.
get_filename_component(dir ${INPUT} DIRECTORY)
get_filename_component(name ${INPUT} NAME_WE)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${INPUT} DESTINATION ${WORK})
file(WRITE ${WORK}/page.orv "#set page(width: 200pt, height: 150pt, margin: 0pt)\n#image(\"${name}.svg\", width: 200pt, height: 150pt)\n")
include(${CMAKE_CURRENT_LIST_DIR}/fixture_fonts.cmake)
orvel_fixture_fonts(fonts)
execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${WORK} --untagged ${WORK}/page.orv ${WORK}/page.pdf
                OUTPUT_VARIABLE log ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "compile failed (${code}):\n${log}${err}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/render_oracle.cmake)
orvel_render_matches_svg(${WORK}/page.pdf ${WORK}/${name}.svg "${name}.svg renders unlike librsvg")
file(REMOVE_RECURSE ${WORK})
