// Where a test, fuzzer or benchmark finds its fixtures and the programs of
// its build. The folders are known only at run time, from one file CMake
// writes for each binary (lw_test_paths, cmake/TestPaths.cmake): a path on
// the compile line would make every file that reads it miss the compiler
// cache in a clone in another folder.
#pragma once

#include <string>
#include <string_view>

namespace support {

// The tests/ folder of the binary's own library (its fixtures/, scripts/),
// with `below` ("/fixtures/a.txt") appended. Built here, out of line: GCC 12
// takes a chain of + on strings inlined into a test for an out-of-bounds copy.
std::string test_dir(std::string_view below = {});
// The roots of the source tree and of the build tree, likewise.
std::string source_dir(std::string_view below = {});
std::string binary_dir(std::string_view below = {});
// A path the binary's CMake names with lw_test_path, such as a program of
// the same build; stops the test (InvariantFailure) when it names none.
std::string named_test_path(std::string_view name);

}  // namespace support
