// The exports writer, the export result and the current year.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/exports.h"
#include "lw-store/create_book.h"
#include "support/temp_folder.h"

namespace lw::app {
namespace {

// Checks how an export result is written as JSON and how a year is read, then calls
// write_export_file without a book and with a real one in a temporary folder.
TEST(ExportResult, IsCompactWithItsKeysInOrder) {
  EXPECT_EQ(
      export_result_json({"my-book-word.docx", "/b/\"x\"/exports", 1234, 0}),
      R"({"fileName":"my-book-word.docx","folder":"/b/\"x\"/exports","bytes":1234,"pages":0})");
  EXPECT_EQ(export_result_json({"a.pdf", "/e", 9, 212}),
            R"({"fileName":"a.pdf","folder":"/e","bytes":9,"pages":212})");
}

TEST(CurrentYear, ReadsTheTimestampsFirstFourCharacters) {
  // The four characters are read as a signed number, so +999 gives 999 and -001 gives -1, while
  // 20x7 and an empty text give no year.
  EXPECT_EQ(year_of_timestamp("2027-01-01T00:00:01Z"), 2027);
  EXPECT_EQ(year_of_timestamp("+999-12-31T23:59:59Z"), 999);
  EXPECT_EQ(year_of_timestamp("-001"), -1);
  EXPECT_FALSE(year_of_timestamp("20x7-01-01").has_value());
  EXPECT_FALSE(year_of_timestamp("").has_value());
  // Only a lower bound, so the test holds in later years.
  EXPECT_GE(current_year(), 2024);
}

TEST(WriteExportFile, WritesUnderTheSlugAndRemembersThePath) {
  AppState state;
  auto none = write_export_file(state, "x", "Word file", "word.docx");
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().sentence, "No book is open. Create or open a book first.");

  support::TempFolder dir;
  // The folder is called b.lwstudio while the title is My Book!, which shows that the file name
  // my-book-word.docx comes from the title.
  auto book = store::create_book(dir.path() / "b.lwstudio", "My Book!", "");
  ASSERT_TRUE(book.ok());
  state.book.lock()->emplace(std::move(book).value());
  auto r = write_export_file(state, "PK\x03\x04", "Word file", "word.docx");
  ASSERT_TRUE(r.ok()) << r.error().sentence;
  EXPECT_EQ(r.value().file_name, "my-book-word.docx");
  EXPECT_EQ(r.value().folder, (dir.path() / "b.lwstudio" / "exports").string());
  EXPECT_EQ(r.value().bytes, 4u);
  std::ifstream in(dir.path() / "b.lwstudio" / "exports" / "my-book-word.docx", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(), std::string("PK\x03\x04", 4));
  // The first star goes through the lock, the second through the optional path.
  EXPECT_EQ(**state.last_export.lock(),
            dir.path() / "b.lwstudio" / "exports" / "my-book-word.docx");
}

}  // namespace
}  // namespace lw::app
