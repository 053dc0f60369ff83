# Compiles INPUT (tests/render/NAME.orv, one page) with `orvel compile`,
# renders the page with pdftoppm at 288 dpi (four pixels per point) and
# compares it with the committed NAME.png through svg_image_oracle.py (the
# mean channel difference at most 1 %). The pages are cut close around
# their shapes, so a shape that is lost or misplaced moves the mean by
# several per cent. With -DUPDATE=ON the committed render is replaced.
get_filename_component(dir ${INPUT} DIRECTORY)
get_filename_component(name ${INPUT} NAME_WE)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/fixture_fonts.cmake)
orvel_fixture_fonts(fonts)
execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${dir} --untagged ${INPUT} ${WORK}/page.pdf
                OUTPUT_VARIABLE log ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "compile failed (${code}):\n${log}${err}")
endif()
find_program(PDFTOPPM pdftoppm REQUIRED)
execute_process(COMMAND ${PDFTOPPM} -r 288 -png -singlefile ${WORK}/page.pdf ${WORK}/page RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "pdftoppm failed")
endif()
if(UPDATE)
  file(COPY_FILE ${WORK}/page.png ${dir}/${name}.png)
endif()
execute_process(COMMAND /usr/bin/python3 ${COMPARE} ${WORK}/page.png ${dir}/${name}.png
                OUTPUT_VARIABLE out RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${name} renders unlike ${name}.png: ${out}")
endif()
file(REMOVE_RECURSE ${WORK})
