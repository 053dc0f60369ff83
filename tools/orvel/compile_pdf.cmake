# Runs `orvel compile` on INPUT into a PDF: an untagged export succeeds,
# passes `qpdf --check` and is byte-identical when made twice; the tagged
# one (the default) succeeds too.
get_filename_component(dir ${INPUT} DIRECTORY)
set(out ${WORK}/out.pdf)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/fixture_fonts.cmake)
orvel_fixture_fonts(fonts)
foreach(run first second)
  execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${dir} --untagged ${INPUT} ${out}
                  OUTPUT_VARIABLE log RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "untagged export failed (${code}):\n${log}")
  endif()
  file(READ ${out} bytes_${run} HEX)
endforeach()
if(NOT bytes_first STREQUAL bytes_second)
  message(FATAL_ERROR "two exports of one document differ")
endif()
string(SUBSTRING "${bytes_first}" 0 16 head)
if(NOT head STREQUAL "255044462d312e37")  # "%PDF-1.7"
  message(FATAL_ERROR "not a PDF 1.7 file: ${head}")
endif()
find_program(QPDF qpdf)
if(QPDF)
  execute_process(COMMAND ${QPDF} --check ${out} OUTPUT_VARIABLE check RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "qpdf --check failed:\n${check}")
  endif()
endif()

file(REMOVE ${out})
execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${dir} ${INPUT} ${out}
                OUTPUT_VARIABLE log RESULT_VARIABLE code)
if(NOT code EQUAL 0 OR NOT EXISTS ${out})
  message(FATAL_ERROR "the tagged export failed (${code}):\n${log}")
endif()
file(REMOVE_RECURSE ${WORK})
