# Compiles INPUT (tests/render/NAME.orv, one page) with `orvel compile`,
# renders the page at 288 dpi (four pixels per point) with pdftoppm and
# with `mutool draw`, two independent renderers, and compares each with the
# committed NAME.png through svg_image_oracle.py (the mean channel
# difference at most 1 %). The pages are cut close around
# their shapes, so a shape that is lost or misplaced moves the mean by
# several per cent. With -DUPDATE=ON the committed render is replaced.
include(${CMAKE_CURRENT_LIST_DIR}/fixture_fonts.cmake)
orvel_golden_start()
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
find_program(MUTOOL mutool REQUIRED)
execute_process(COMMAND ${MUTOOL} draw -q -r 288 -o ${WORK}/page-mupdf.png ${WORK}/page.pdf
                RESULT_VARIABLE code OUTPUT_QUIET ERROR_QUIET)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "mutool draw failed")
endif()
foreach(render page page-mupdf)
  execute_process(COMMAND /usr/bin/python3 ${COMPARE} ${WORK}/${render}.png ${dir}/${name}.png
                  OUTPUT_VARIABLE out RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${name} (${render}.png) renders unlike ${name}.png: ${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
