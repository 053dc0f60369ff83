/*
 * Pins how a chapter's page notes are cleaned and how they reach project.json. The first tests
 * call the cleaning functions directly with awkward values; the fixture tests then save notes
 * through a book and compare the record in memory with the file on disk. Cleaning drops what is
 * empty or of the wrong type, and notes with nothing left become null, which the file shows by
 * having no meta key at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "lw-store/page_notes.h"

#include "lw-json/json.h"
#include "test_book.h"

namespace {

using namespace lw::store;
using nlohmann::json;

TEST(PageNotes, CleanedText) {
  // Blanks at the ends go, and a run of blanks inside, line breaks included, becomes a single
  // space.
  EXPECT_EQ(clean_note_text("  Anna\n Karenina  "), "Anna Karenina");
  EXPECT_EQ(clean_note_text(std::string(100, 'x')), std::string(80, 'x'));
  // Characters, not bytes, are counted; a blank that ends up last stays.
  EXPECT_EQ(clean_note_text(std::string(79, 'a') + " b"), std::string(79, 'a') + " ");
  // é takes two bytes in UTF-8, so the 80 characters kept out of 90 are 160 bytes. A limit counted
  // in bytes would leave 80.
  const std::string e80 = [] {
    std::string s;
    for (int i = 0; i < 90; ++i) s += "é";
    return s;
  }();
  EXPECT_EQ(clean_note_text(e80).size(), 160u);
}

TEST(PageNotes, StoredForm) {
  // The synopsis keeps its line breaks, unlike the short fields. The two leading blanks go first
  // and then 4000 characters are kept: 18 from the two lines and 3982 of the s.
  std::string synopsis = "  first line\nsecond\n";
  synopsis += std::string(5000, 's');
  // Tags that differ only in case count as one, and the first spelling wins. The blank tag and the
  // number are dropped.
  std::vector<json> tags = {"Rain", "rain", "RAIN", "   ", 7};
  for (int i = 0; i < 35; ++i) tags.push_back("t" + std::to_string(i));
  const json notes = {{"pov", "  Anna\n Karenina  "},
                      {"status", std::string(100, 'd')},
                      {"setting", 3},
                      {"subplot", "\u3000"},
                      {"synopsis", synopsis},
                      {"tags", tags},
                      {"colour", "red"},
                      {"extra", {{"n", 1}}}};
  const json got = clean_page_notes(notes);
  json want_tags = json::array({"Rain"});
  // At most 30 tags are kept: "Rain" and t0 to t28. The dropped entries don't use up places.
  for (int i = 0; i < 29; ++i) want_tags.push_back("t" + std::to_string(i));
  const json want = {{"colour", "red"},
                     {"extra", {{"n", 1}}},
                     {"pov", "Anna Karenina"},
                     {"status", std::string(80, 'd')},
                     {"synopsis", synopsis.substr(2, 4000)},
                     {"tags", want_tags}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(got["synopsis"].get<std::string>().find("first line\nsecond\n"), 0u);
}

TEST(PageNotes, NothingLeftIsNull) {
  EXPECT_TRUE(clean_page_notes(json{{"status", ""}}).is_null());
  EXPECT_TRUE(clean_page_notes(json::object()).is_null());
  // Values of the wrong type are dropped like blank ones, not reported as errors.
  EXPECT_TRUE(clean_page_notes(json{{"tags", {" ", ""}}, {"pov", 3}}).is_null());
  EXPECT_TRUE(clean_page_notes(json{{"tags", "not a list"}}).is_null());
}

using SavePageNotes = lw::store::testing::BookTest;

TEST_F(SavePageNotes, StoresTheCleanedNotesInProjectJson) {
  lay_out({{"A"}, {"B"}});
  ASSERT_TRUE(save_page_notes(book(), "B", json{{"pov", " Anna "}, {"colour", "red"}}).ok());
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(book().project.units[1].meta, (json{{"colour", "red"}, {"pov", "Anna"}}));
  auto disk = lw::json::parse(lw::store::testing::read_text(dir() / "project.json"));
  EXPECT_EQ((*disk)["units"][1]["meta"], book().project.units[1].meta);

  // Notes that clean away to nothing are stored as null: no `meta` in project.json.
  ASSERT_TRUE(save_page_notes(book(), "B", json{{"status", "  "}}).ok());
  // In memory the meta is present and holds a JSON null; on disk the key is left out.
  EXPECT_TRUE(book().project.units[1].meta->is_null());
  disk = lw::json::parse(lw::store::testing::read_text(dir() / "project.json"));
  EXPECT_FALSE((*disk)["units"][1].contains("meta"));

  ASSERT_TRUE(save_page_notes(book(), "A", json{{"pov", "x"}}).ok());
  // Passing null clears notes that were there before.
  ASSERT_TRUE(save_page_notes(book(), "A", nullptr).ok());
  EXPECT_TRUE(book().project.units[0].meta->is_null());

  // Only an object or null is accepted. These are refused as a whole, whereas a bad value inside
  // an object is merely dropped.
  for (const json& bad : {json::array({"x"}), json("notes"), json(1), json(false)}) {
    auto r = save_page_notes(book(), "A", bad);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(user_message(r.error()), "Those page notes couldn't be saved.");
  }
  auto r = save_page_notes(book(), "nope", json::object());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(user_message(r.error()), "The chapter \"nope\" couldn't be found in this book.");
}

}  // namespace
