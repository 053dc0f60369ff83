// The sample novel's book.json and spec.json, byte for byte: the chapter
// documents in fixtures/the-salt-road.lwstudio are those the demo makes from
// examples/the-salt-road, read and flattened by the store as a layout does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lw-json/json.h"
#include "lw-layout/book_data.h"
#include "lw-layout/page_spec.h"
#include "sample_book.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace lw::layout {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Compares with the golden file; a differing text is left in the build
// folder beside it for a look.
void expect_golden(const std::string& actual, const std::string& name) {
  fs::path golden = support::test_dir();
  golden.append("fixtures").append(name);
  const std::string expected = read_file(golden);
  if (actual != expected) {
    fs::path out = support::binary_dir();
    std::ofstream(out.append(name), std::ios::binary) << actual;
  }
  EXPECT_EQ(actual, expected) << "differs from " << golden;
}

TEST(SampleBook, BookAndSpecFilesAreStable) {
  support::TempFolder tmp;
  const fs::path folder = testing::copy_sample_book(tmp.path());

  FormatSettings settings = default_settings();
  const Profile profile = resolve_settings(settings);
  const BookInput input = testing::sample_input(folder);
  const InteriorData data = front_matter_units(input, settings);
  const std::string book = json::write_compact(*data.book);
  expect_golden(book, "the-salt-road.book.json");
  EXPECT_EQ(written_interior_data(input, settings).text, book);
  // The files are as the writer keeps them: keys ordered, compact.
  EXPECT_EQ(json::write_compact(json::parse(book).value()), book);

  const PageMargins margins{0.75, 0.75, 0.875, 0.5};
  expect_golden(json::write_compact(make_spec_value(settings, profile, {6, 9}, margins)),
                "the-salt-road.spec.json");
  EXPECT_EQ(data.words, 786u);  // the demo's own total of the same chapters
  ASSERT_EQ(data.pictures.size(), 1u);
  EXPECT_FALSE(data.pictures[0].missing);
}

}  // namespace
}  // namespace lw::layout
