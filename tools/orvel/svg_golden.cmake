# Runs `orvel compile` on INPUT into SVG pages and checks them: the first
# page equals NAME.svg beside INPUT (unless GOLDEN is OFF), every page
# passes `xmllint --noout`, and, unless ORACLE is OFF, every page rasterised
# by rsvg-convert matches the PDF export rasterised by pdftocairo (72 dpi;
# see svg_compare.py; MIN_SHARE overrides the share of close pixels).
# Both draw with cairo, so paths and pictures meet pixel for pixel; small
# text does not, as the PDF's glyphs are hinted and the SVG's outlines not.
include(${CMAKE_CURRENT_LIST_DIR}/fixture_fonts.cmake)
orvel_golden_start()
execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${dir} ${INPUT} ${WORK}/page-{p}.svg
                OUTPUT_VARIABLE log ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "svg export failed (${code}):\n${log}${err}")
endif()
file(READ ${WORK}/page-1.svg actual)
if(NOT GOLDEN STREQUAL "OFF")
  file(READ ${dir}/${name}.svg expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "page 1 differs from ${name}.svg:\n${actual}")
  endif()
endif()
# Without "{p}" in the name only the first page is written.
execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${dir} ${INPUT} ${WORK}/first.svg
                OUTPUT_VARIABLE log RESULT_VARIABLE code)
file(READ ${WORK}/first.svg first)
if(NOT code EQUAL 0 OR NOT first STREQUAL actual)
  message(FATAL_ERROR "OUT.svg is not the first page (${code}):\n${log}")
endif()
file(GLOB pages ${WORK}/page-*.svg)
find_program(XMLLINT xmllint REQUIRED)
find_program(RSVG rsvg-convert REQUIRED)
find_program(PDFTOCAIRO pdftocairo REQUIRED)
execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${dir} --untagged ${INPUT} ${WORK}/doc.pdf
                OUTPUT_VARIABLE log RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "pdf export failed (${code}):\n${log}")
endif()
execute_process(COMMAND ${PDFTOCAIRO} -r 72 -png ${WORK}/doc.pdf ${WORK}/pdf RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "pdftocairo failed")
endif()
list(LENGTH pages count)
foreach(n RANGE 1 ${count})
  set(svg ${WORK}/page-${n}.svg)
  execute_process(COMMAND ${XMLLINT} --noout ${svg} ERROR_VARIABLE lint RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "xmllint rejects page ${n}:\n${lint}")
  endif()
  execute_process(COMMAND ${RSVG} -d 72 -p 72 -o ${WORK}/svg-${n}.png ${svg} ERROR_VARIABLE err RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "rsvg-convert failed on page ${n}:\n${err}")
  endif()
  if(ORACLE STREQUAL "OFF")
    continue()
  endif()
  # pdftocairo pads the page number to the width of the page count.
  file(GLOB pdf_png ${WORK}/pdf-*${n}.png)
  list(GET pdf_png 0 pdf_png)
  execute_process(COMMAND /usr/bin/python3 ${COMPARE} ${pdf_png} ${WORK}/svg-${n}.png ${MIN_SHARE}
                  OUTPUT_VARIABLE share RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "page ${n} renders unlike the PDF: ${share}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
