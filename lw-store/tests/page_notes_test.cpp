#include <gtest/gtest.h>

#include <string>

#include "lw-store/page_notes.h"

namespace {

using namespace lw::store;
using nlohmann::json;

TEST(PageNotes, CleanedText) {
  EXPECT_EQ(clean_note_text("  Anna\n Karenina  "), "Anna Karenina");
  EXPECT_EQ(clean_note_text(std::string(100, 'x')), std::string(80, 'x'));
  // Characters, not bytes, are counted; a blank that ends up last stays.
  EXPECT_EQ(clean_note_text(std::string(79, 'a') + " b"), std::string(79, 'a') + " ");
  const std::string e80 = [] {
    std::string s;
    for (int i = 0; i < 90; ++i) s += "é";
    return s;
  }();
  EXPECT_EQ(clean_note_text(e80).size(), 160u);
}

TEST(PageNotes, StoredForm) {
  std::string synopsis = "  first line\nsecond\n";
  synopsis += std::string(5000, 's');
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
  EXPECT_TRUE(clean_page_notes(json{{"tags", {" ", ""}}, {"pov", 3}}).is_null());
  EXPECT_TRUE(clean_page_notes(json{{"tags", "not a list"}}).is_null());
}

}  // namespace
