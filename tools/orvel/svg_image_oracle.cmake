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
find_program(PDFTOPPM pdftoppm REQUIRED)
find_program(RSVG rsvg-convert REQUIRED)
execute_process(COMMAND ${PDFTOPPM} -r 72 -png -singlefile ${WORK}/page.pdf ${WORK}/page RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "pdftoppm failed")
endif()
execute_process(COMMAND ${RSVG} -o ${WORK}/oracle.png ${WORK}/${name}.svg RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "rsvg-convert failed")
endif()
execute_process(COMMAND /usr/bin/python3 ${COMPARE} ${WORK}/page.png ${WORK}/oracle.png
                OUTPUT_VARIABLE out RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${name}.svg renders unlike librsvg: ${out}")
endif()
file(REMOVE_RECURSE ${WORK})
