# What keeps the test command's builds cheap as the code grows: the lld
# linker and unity batches (LW_UNITY, or LW_UNITY_TESTS for the test binaries
# alone; see lw_unity_batches and lw_no_unity), and a compiler cache that a
# clone in another folder shares (no preset precompiles headers, see LW_PCH).
# Method and figures: docs/conventions.md, "Build and test cost".

option(LW_LLD "Link with lld when it is installed" ON)
# Off in every preset. A precompiled header holds the absolute paths of the
# tree it was built in (and clang's is named by absolute path on the compile
# line), so in a clone in another folder every compile that reads it misses
# the cache. In unity batches it saved little: about 3.6 of 63 CPU seconds of
# a test batch, against 5 seconds for the header itself, once per binary.
option(LW_PCH "Precompile gtest and nlohmann/json for the test binaries and the JSON-based libraries" OFF)

# gcc takes a batch's later files for headers and warns when their types use
# an anonymous namespace; in a unity batch that is no fault. Per-file builds
# (the release preset's libraries, tools and benchmarks) keep the warning.
option(LW_UNITY "Compile each target's files in batches, LW_UNITY_BATCH files a translation unit" OFF)
# The test binaries alone in batches: the release tree's libraries, tools and
# benchmarks stay one file at a time, so their -O2 code and warnings are
# those of a plain build, while the suite (a third of its compiles, each
# parsing gtest and the engine's headers anew) builds in far fewer units.
option(LW_UNITY_TESTS "Compile only the test binaries in unity batches (implied by LW_UNITY)" OFF)
# A target's files read much the same engine headers, so a batch parses them
# once for all its files: against 8, batches of 16 take about 12% off the
# sanitizer tree's library compiles and a quarter off its test units, and
# batches of 32 a further tenth of both (docs/conventions.md). The
# sanitizer, ThreadSanitizer and fuzz presets take 32, and so does the
# release preset for its test binaries.
set(LW_UNITY_BATCH 16 CACHE STRING "Files of a library, tool or fuzz target in one unity batch (0: a whole target in one)")
set(LW_UNITY_TEST_BATCH 8 CACHE STRING "Files of a test binary in one unity batch (0: a whole target in one)")

# The sanitizer tree checks the libraries' code; a test's own code only
# drives it, and optimising that is about half of a test batch's compile,
# for checks that need no optimiser (the sanitizers see every access at -O0
# too). The libraries' files keep the tree's level, and so do the fuzz
# targets: a fuzzer's run is bounded in time, and a slower one meets fewer
# inputs. A library whose code is mostly templates in its headers keeps its
# tests at the tree's level too (OPTIMISED in lw_add_tests).
set(LW_TEST_OPT "" CACHE STRING "Optimisation option for the test binaries' sources alone (empty: the tree's own)")

if(LW_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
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

# lw_no_unity_target(TARGET WHY "reason")
# Keeps a whole target's files one to a unit, for a target where too many of
# them share internal names to list them one by one.
# A target not built in this tree (tests without LW_TESTS) is passed over.
function(lw_no_unity_target target)
  cmake_parse_arguments(A "" "WHY" "" ${ARGN})
  if(NOT A_WHY)
    message(FATAL_ERROR "lw_no_unity_target needs WHY")
  endif()
  if(NOT TARGET ${target})
    return()
  endif()
  set_property(TARGET ${target} PROPERTY LW_NO_UNITY "${A_WHY}")
endfunction()

# lw_unity_batches()
# Called once, after every folder is added. Each target's C++ files (those
# not kept out, and none generated) are compiled LW_UNITY_BATCH at a time
# (a test binary's LW_UNITY_TEST_BATCH),
# as one file that includes them. CMake's own unity build would do the same,
# but its batch files include the sources by absolute path, so a clone in
# another folder would miss the compiler cache on every batch; these name
# them relative to the batch file, which sits inside the clone too.
function(lw_unity_batches)
  if(NOT LW_UNITY AND NOT LW_UNITY_TESTS)
    return()
  endif()
  lw_unity_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    lw_unity_batch_target(${target})
  endforeach()
endfunction()

function(lw_unity_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    lw_unity_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(lw_unity_batch_target target)
  get_target_property(type ${target} TYPE)
  get_target_property(kept_out ${target} LW_NO_UNITY)
  get_target_property(is_test ${target} LW_TEST_BINARY)
  if(NOT LW_UNITY AND NOT is_test)
    return()
  endif()
  if(kept_out OR NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(batch_dir ${binary_dir}/CMakeFiles/${target}.dir/batches)
  set(members "")
  # Members leave this target's list instead of being marked as headers:
  # that mark is the folder's, and a file may also be compiled alone into
  # another target of the folder.
  set(kept "")
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.(cpp|cc|cxx)$" OR src MATCHES "^\\$<")
      list(APPEND kept ${src})
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
    get_source_file_property(skip ${path} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(generated ${path} TARGET_DIRECTORY ${target} GENERATED)
    get_source_file_property(options ${path} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
    # A warning silenced for one file is silenced for its batch, so that the
    # batches are the same under every compiler (gcc silences some that
    # clang never gives); any other option of its own keeps a file alone.
    set(warnings "")
    set(other "")
    foreach(option IN LISTS options)
      if(option MATCHES "^-Wno-")
        list(APPEND warnings ${option})
      elseif(option)
        list(APPEND other ${option})
      endif()
    endforeach()
    # The release tree, batching its tests only for speed, keeps such a file
    # alone instead: its -O2 warnings are the tree's reason to be, and none
    # of them is silenced for a batch-mate.
    if(skip OR generated OR other OR (warnings AND NOT LW_UNITY))
      list(APPEND kept ${src})
      continue()
    endif()
    list(APPEND members ${path})
    set(warnings_of_${path} ${warnings})
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()
  set(size ${LW_UNITY_BATCH})
  if(is_test)
    set(size ${LW_UNITY_TEST_BATCH})
  endif()
  if(size LESS_EQUAL 0)
    set(size ${count})
  endif()
  set(index 0)
  set(text "")
  set(in_batch 0)
  set(position 0)
  set(batch_files "")
  set(batch_warnings "")
  foreach(path IN LISTS members)
    file(RELATIVE_PATH rel ${batch_dir} ${path})
    string(APPEND text "#include \"${rel}\"\n")
    list(APPEND batch_warnings ${warnings_of_${path}})
    math(EXPR in_batch "${in_batch} + 1")
    math(EXPR position "${position} + 1")
    if(in_batch EQUAL size OR position EQUAL count)
      set(batch ${batch_dir}/batch_${index}.cpp)
      lw_write_if_changed(${batch} "${text}")
      list(REMOVE_DUPLICATES batch_warnings)
      if(batch_warnings)
        set_source_files_properties(${batch} TARGET_DIRECTORY ${target}
                                    PROPERTIES COMPILE_OPTIONS "${batch_warnings}")
      endif()
      list(APPEND batch_files ${batch})
      math(EXPR index "${index} + 1")
      set(text "")
      set(in_batch 0)
      set(batch_warnings "")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batch_files})
  if(NOT LW_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)  # as LW_UNITY's, for this target only
  endif()
endfunction()
