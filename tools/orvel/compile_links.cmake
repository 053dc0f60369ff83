# Runs `orvel compile --untagged` on INPUT and checks with `qpdf --json` that
# its links became annotations: one to the URL, one to the named destination
# of the label the document links to; and that its title and author are in
# the document information.
get_filename_component(dir ${INPUT} DIRECTORY)
set(out ${WORK}/out.pdf)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
include(${CMAKE_CURRENT_LIST_DIR}/fixture_fonts.cmake)
orvel_fixture_fonts(fonts)
execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${dir} --untagged ${INPUT} ${out}
                OUTPUT_VARIABLE log RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "untagged export failed (${code}):\n${log}")
endif()
find_program(QPDF qpdf)
if(QPDF)
  execute_process(COMMAND ${QPDF} --json ${out} OUTPUT_VARIABLE json RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "qpdf --json failed")
  endif()
  foreach(expected "\"/URI\": \"u:https://example.org\"" "\"/Dest\": \"u:ch\"" "\"/Subtype\": \"/Link\""
                   "\"/Title\": \"u:The Salt Road\"" "\"/Author\": \"u:A. Writer\"")
    string(FIND "${json}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the PDF lacks ${expected}")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${WORK})
