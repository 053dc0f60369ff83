# What keeps the test command's builds cheap as the code grows: the lld
# linker and a precompiled header of the tests' heavy third-party headers.
# Unity batches are opt-in (-DCMAKE_UNITY_BUILD=ON), see lw_no_unity. Method and
# figures: docs/conventions.md, "Build and test cost".

option(LW_LLD "Link with lld when it is installed" ON)
# Off by default: ccache 4.7 misses on every compile that reads the header
# (checked with both compilers), so it pays only where the cache is empty
# anyway, in the test command's sanitize and tsan trees.
option(LW_PCH "Precompile gtest and nlohmann/json for the test binaries and the JSON-based libraries" OFF)

# gcc takes a batch's later files for headers and warns when their types use
# an anonymous namespace; in a unity batch that is no fault. Per-file builds
# (the release preset) keep the warning.
if(CMAKE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

# Links take far more memory than compiles (a sanitizer test binary about
# 2 GB), so they queue in a pool of their own; 0 leaves them unbounded.
set(LW_LINK_JOBS 0 CACHE STRING "Links run at once under Ninja (0: no limit)")
if(LW_LINK_JOBS GREATER 0)
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS lw_link=${LW_LINK_JOBS})
  set(CMAKE_JOB_POOL_LINK lw_link)
endif()

find_program(LW_LD_LLD ld.lld)
if(LW_LLD AND LW_LD_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(LW_PCH AND LW_CCACHE)
  # ccache refuses a compile that reads a precompiled header unless told
  # that the header's defines and its fresh timestamp may be trusted; without
  # this every test file would miss the cache.
  set(lw_sloppiness pch_defines,time_macros,include_file_mtime,include_file_ctime)
  foreach(lang C CXX)
    set(CMAKE_${lang}_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=${lw_sloppiness} ${LW_CCACHE})
  endforeach()
endif()

# lw_precompile_test_headers(TARGET)
# Every test file includes gtest and most reach nlohmann/json through the
# library headers: parsing them once per binary instead of once per file is
# most of a test binary's compile time.
function(lw_precompile_test_headers target)
  if(NOT LW_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <nlohmann/json.hpp>)
  if(LW_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# lw_precompile_library_headers(TARGET header ...)
# The book store, the layout settings and the app keep books and messages as
# nlohmann/json trees, so nearly every one of their files parses that header;
# each of them reaches it through lw-json/json.h alone, which is precompiled
# once per library here.
function(lw_precompile_library_headers target)
  if(NOT LW_PCH OR NOT ARGN)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN})
  if(LW_CCACHE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fpch-preprocess)
  endif()
endfunction()

# lw_no_unity(WHY "reason" FILES file ...)
# Keeps files out of unity batches. A batch is one translation unit, so a
# file whose internal names (helpers in an anonymous namespace, a
# namespace-scope `using`) meet another file's cannot share it; the reason
# is required so that the list shrinks once the names are folded or renamed.
function(lw_no_unity)
  cmake_parse_arguments(A "" "WHY" "FILES" ${ARGN})
  if(NOT A_WHY OR NOT A_FILES)
    message(FATAL_ERROR "lw_no_unity needs WHY and FILES")
  endif()
  set_source_files_properties(${A_FILES} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
