#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/expect.h"

namespace {

namespace fs = std::filesystem;

// Each folder is this clone's and holds what it should; a path below one is
// appended as given.
TEST(TestPaths, NameTheFoldersOfThisClone) {
  struct Case {
    std::string folder;
    const char* holds;
  } cases[] = {
      {support::test_dir(), "test_paths_test.cpp"},
      {support::source_dir(), "support/include/support/test_paths.h"},
      {support::binary_dir(), "CMakeCache.txt"},
      {support::source_dir("/support/tests"), "test_paths_test.cpp"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(fs::exists(fs::path(c.folder) / c.holds)) << c.folder << " has no " << c.holds;
  EXPECT_EQ(support::binary_dir("/a b"), support::binary_dir() + "/a b");
}

// A named path comes with its generator expression expanded, and a name the
// build never gave stops the test instead of handing it an empty path.
TEST(TestPaths, NamedPathsAreTheBuildsOwn) {
  EXPECT_EQ(fs::canonical(support::named_test_path("support-tests")),
            fs::canonical("/proc/self/exe"));
  EXPECT_THROW(support::named_test_path("support-test"), support::InvariantFailure);
}

}  // namespace
