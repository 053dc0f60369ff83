# Compiles tests/svg_image_text/doc.orv, a page holding an SVG picture with
# text in Liberation Serif and a linked PNG, and checks the PDF: no text to
# extract (the text is outlines), the PNG embedded at its own size, and ink
# where the text stands.
set(dir ${SOURCE}/tests/svg_image_text)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/fixture_fonts.cmake)
orvel_fixture_fonts(fonts)
execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${dir} --untagged ${dir}/doc.orv ${WORK}/out.pdf
                OUTPUT_VARIABLE log ERROR_VARIABLE err RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "compile failed (${code}):\n${log}${err}")
endif()
find_program(PDFTOTEXT pdftotext REQUIRED)
execute_process(COMMAND ${PDFTOTEXT} ${WORK}/out.pdf - OUTPUT_VARIABLE text RESULT_VARIABLE code)
string(STRIP "${text}" text)
if(NOT code EQUAL 0 OR NOT text STREQUAL "")
  message(FATAL_ERROR "the page holds text: '${text}'")
endif()
find_program(PDFIMAGES pdfimages REQUIRED)
execute_process(COMMAND ${PDFIMAGES} -list ${WORK}/out.pdf OUTPUT_VARIABLE list)
if(NOT list MATCHES "1 +0 +image +24 +16 +rgb")
  message(FATAL_ERROR "the linked picture is missing:\n${list}")
endif()
find_program(PDFTOPPM pdftoppm REQUIRED)
execute_process(COMMAND ${PDFTOPPM} -r 72 -png -singlefile ${WORK}/out.pdf ${WORK}/page)
execute_process(COMMAND /usr/bin/python3 -c
  "from PIL import Image\nim=Image.open('${WORK}/page.png').convert('L')\nprint(sum(1 for x in range(10,120) for y in range(25,65) if im.getpixel((x,y))<100))"
  OUTPUT_VARIABLE ink)
string(STRIP "${ink}" ink)
if(ink LESS 300)
  message(FATAL_ERROR "no text drawn: ${ink} dark pixels")
endif()
file(REMOVE_RECURSE ${WORK})
