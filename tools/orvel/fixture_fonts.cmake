# The golden runs set their text in the test fixtures' fonts unless they name
# their own folders: the tool's default folder holds the gathered book fonts,
# and a page set in other faces is another page.
get_filename_component(ORVEL_FIXTURE_FONTS
                       "${CMAKE_CURRENT_LIST_DIR}/../../orvel-library/tests/fixtures/fonts" ABSOLUTE)

# Appends the fixtures' folder to the argument list VAR unless it names a font
# folder already.
function(orvel_fixture_fonts var)
  set(args ${${var}})
  list(FIND args --font-dir at)
  if(at EQUAL -1)
    list(APPEND args --font-dir ${ORVEL_FIXTURE_FONTS})
  endif()
  set(${var} ${args} PARENT_SCOPE)
endfunction()

# The start the page-comparing runs share: `dir` and `name` of INPUT, an
# empty WORK folder, and the fixture fonts appended to `fonts`.
macro(orvel_golden_start)
  get_filename_component(dir ${INPUT} DIRECTORY)
  get_filename_component(name ${INPUT} NAME_WE)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  orvel_fixture_fonts(fonts)
endmacro()
