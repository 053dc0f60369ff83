# Shared build rules: warnings, sanitizers and the helpers every library
# folder uses (lw_add_library, lw_add_tests, lw_add_fuzzer, lw_add_benchmark).

set(LW_WARNINGS -Wall -Wextra)
if(LW_WERROR)
  list(APPEND LW_WARNINGS -Werror)
endif()
# With ASan's instrumentation GCC takes the copy of a disengaged optional's
# payload for a read of unset bytes; the gcc release tree keeps the warning.
if(LW_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND LW_WARNINGS -Wno-maybe-uninitialized)
endif()

set(LW_SAN_FLAGS "")
if(LW_SANITIZE)
  set(LW_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(LW_TSAN)
  set(LW_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(LW_FUZZ)
  list(APPEND LW_SAN_FLAGS -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
endif()
if(LW_SAN_FLAGS)
  add_compile_options(${LW_SAN_FLAGS})
  add_link_options(${LW_SAN_FLAGS})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/BuildCost.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TestPaths.cmake)

# lw_add_library(NAME [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...] [PRECOMPILE header ...])
# A library folder has include/ (public headers), src/ and tests/. Without
# sources the library is header-only. PRECOMPILE names the one header that
# brings a heavy third-party header into most of its files (see
# lw_precompile_library_headers).
function(lw_add_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS;PRECOMPILE" ${ARGN})
  if(A_SOURCES)
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${LW_WARNINGS})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    lw_precompile_library_headers(${name} ${A_PRECOMPILE})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# lw_add_tests(NAME SOURCES ... [DEPS ...] [THREADS file ...] [OPTIMISED "reason"])
# One GoogleTest binary per library, NAME-tests. Tests find their fixtures
# (tests/fixtures/, data from elsewhere with its licence) through
# support::test_dir() (support/test_paths.h).
# THREADS names the files whose tests the test command runs under
# ThreadSanitizer: a ThreadSanitizer tree builds only those, not the whole
# suite it would never run.
# OPTIMISED keeps the binary's sources at the tree's level where LW_TEST_OPT
# lowers the tests' (see BuildCost.cmake): for a library whose code is mostly
# templates in its headers, which the tests' own units compile, so the code
# under test would run unoptimised too. The reason is required.
function(lw_add_tests name)
  if(NOT LW_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "OPTIMISED" "SOURCES;DEPS;THREADS" ${ARGN})
  if(LW_TSAN AND A_THREADS)
    set(A_SOURCES ${A_THREADS})
  endif()
  if(NOT A_SOURCES)
    return()  # a globbed folder that has no tests yet
  endif()
  add_executable(${name}-tests ${A_SOURCES})
  set_property(TARGET ${name}-tests PROPERTY LW_TEST_BINARY ON)
  target_compile_options(${name}-tests PRIVATE ${LW_WARNINGS})
  if(NOT A_OPTIMISED)
    target_compile_options(${name}-tests PRIVATE ${LW_TEST_OPT})
  endif()
  lw_precompile_test_headers(${name}-tests)
  target_link_libraries(${name}-tests PRIVATE ${name} ${A_DEPS} GTest::gtest_main GTest::gmock)
  lw_test_paths(${name}-tests TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  # The label lets the test command run these tests in a few shards of the
  # binary (scripts/gtest-shards) rather than in a process each.
  gtest_discover_tests(${name}-tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS gtest)
endfunction()

# lw_add_fuzzer(NAME SOURCES ... DEPS ... CORPUS dir)
# Built only with LW_FUZZ (clang); the test run gives each target a few
# seconds over its seed corpus so crashes found later become regressions.
# The seed is fixed so that the same code meets much the same inputs and
# the verdict does not change between two runs of one commit; faults beyond
# what five seconds reach are for longer runs with fresh seeds.
function(lw_add_fuzzer name)
  if(NOT LW_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz-${name} ${A_SOURCES})
  target_link_libraries(fuzz-${name} PRIVATE ${A_DEPS})
  target_link_options(fuzz-${name} PRIVATE -fsanitize=fuzzer)
  lw_test_paths(fuzz-${name} TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  add_dependencies(fuzz-all fuzz-${name})
  set(work "${CMAKE_BINARY_DIR}/fuzz-corpus/${name}")
  file(MAKE_DIRECTORY "${work}")
  add_test(NAME fuzz.${name}
           COMMAND fuzz-${name} -seed=1 -max_total_time=5 -timeout=10 -rss_limit_mb=4096 "${work}" "${A_CORPUS}")
endfunction()
if(LW_FUZZ AND NOT TARGET fuzz-all)
  add_custom_target(fuzz-all)
endif()

# lw_compile_wat(OUT_VAR DIR WAT...)
# WebAssembly test modules from their text form, compiled at build time into
# DIR/<stem>.wasm; OUT_VAR lists the outputs for a target to depend on.
function(lw_compile_wat out_var dir)
  find_program(LW_WAT2WASM wat2wasm REQUIRED)
  set(outputs "")
  foreach(wat IN LISTS ARGN)
    get_filename_component(stem ${wat} NAME_WE)
    add_custom_command(OUTPUT ${dir}/${stem}.wasm
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                       COMMAND ${LW_WAT2WASM} ${wat} -o ${dir}/${stem}.wasm
                       DEPENDS ${wat} VERBATIM)
    list(APPEND outputs ${dir}/${stem}.wasm)
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()

# lw_add_benchmark(NAME SOURCES ... DEPS ...)  -- release preset only.
function(lw_add_benchmark name)
  if(NOT LW_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench-${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
  target_compile_options(bench-${name} PRIVATE ${LW_WARNINGS})
  target_link_libraries(bench-${name} PRIVATE ${A_DEPS} support benchmark::benchmark)
  lw_test_paths(bench-${name})
endfunction()

# lw_link_allocator(): links every executable with mimalloc and its options
# (support-allocator). Linked ahead of libc, the shared library's malloc,
# free and operator new/delete resolve first for the whole process, the
# libraries' allocations too. Called once every folder is added.
function(lw_link_allocator)
  lw_unity_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${target} PRIVATE support-allocator)
    endif()
  endforeach()
endfunction()
