# Compiles INPUT (tests/tiling/NAME.orv, one page) into a PDF and into an
# SVG page with `orvel compile`: the untagged PDF passes `qpdf --check` and
# holds COUNT tiling patterns, its page rendered by pdftoppm matches
# librsvg's rendering of the SVG page (both at 72 dpi, through
# svg_image_oracle.py); the tagged PDF passes `qpdf --check` too. The two
# exporters and renderers are independent, so a cell drawn in the wrong
# place, at the wrong step or not at all shows as a difference.
include(${CMAKE_CURRENT_LIST_DIR}/fixture_fonts.cmake)
orvel_golden_start()
find_program(QPDF qpdf REQUIRED)
function(compile_checked out)
  execute_process(COMMAND ${ORVEL} compile ${fonts} --root ${dir} ${ARGN} ${INPUT} ${out}
                  OUTPUT_VARIABLE log ERROR_VARIABLE err RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "compile to ${out} failed (${code}):\n${log}${err}")
  endif()
  if(out MATCHES "\\.pdf$")
    execute_process(COMMAND ${QPDF} --check ${out} OUTPUT_VARIABLE check ERROR_VARIABLE check RESULT_VARIABLE code)
    if(NOT code EQUAL 0)
      message(FATAL_ERROR "qpdf --check of ${out} failed:\n${check}")
    endif()
  endif()
endfunction()
compile_checked(${WORK}/page.pdf --untagged --pretty)
compile_checked(${WORK}/tagged.pdf)
compile_checked(${WORK}/page.svg)
file(READ ${WORK}/page.pdf pdf)
string(REGEX MATCHALL "/PatternType 1" patterns "${pdf}")
list(LENGTH patterns count)
if(NOT count EQUAL COUNT)
  message(FATAL_ERROR "${name} made ${count} tiling patterns, not ${COUNT}")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/render_oracle.cmake)
orvel_render_matches_svg(${WORK}/page.pdf ${WORK}/page.svg "${name} renders unlike its SVG page"
                         RSVG_ARGS -d 72 -p 72)
file(REMOVE_RECURSE ${WORK})
