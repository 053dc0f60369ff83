// The templates and the drop-capital package are carried as text in the
// engine's language: plain ASCII (other characters as escapes), and the
// package is exactly its six files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

fs::path library_dir() { return fs::path(support::test_dir()).parent_path(); }

// Walks subfolders too and returns regular files only, so folders never show up in the lists
// compared below.
std::vector<fs::path> files_under(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) out.push_back(entry.path());
  // Directory iteration has no specified order; sorting makes the exact list comparison
  // repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(TemplateFiles, EveryByteIsAscii) {
  std::vector<fs::path> files = files_under(library_dir() / "templates");
  std::vector<fs::path> package = files_under(library_dir() / "packages");
  files.insert(files.end(), package.begin(), package.end());
  // With no files the loop below would pass without checking anything.
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Plain char may be signed, in which case a byte such as 0xC3 is negative and would never
    // compare as 0x80 or more without the cast.
    auto bad = std::find_if(text.begin(), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    EXPECT_EQ(bad, text.end()) << file << " has a non-ASCII byte at offset "
                               << (bad - text.begin());
  }
}

TEST(TemplateFiles, DropletHasItsSixFiles) {
  const fs::path root = library_dir() / "packages" / "preview" / "droplet" / "0.3.1";
  std::vector<std::string> names;
  // Paths are taken relative to the package root, so the expected names do not depend on where the
  // source tree lies.
  for (const fs::path& file : files_under(root)) names.push_back(file.lexically_relative(root).string());
  EXPECT_EQ(names, (std::vector<std::string>{"orvel.toml", "src/droplet.orv", "src/extract.orv",
                                             "src/lib.orv", "src/split.orv", "src/util.orv"}));
}

}  // namespace
