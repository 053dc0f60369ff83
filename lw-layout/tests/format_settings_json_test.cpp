/*
 * Checks the conversion of format settings between the struct and JSON in both directions. Reading
 * lays the given keys over the defaults and either succeeds or refuses the whole object with an
 * error naming the key. Writing has two forms: an answer text in a fixed key order and a stored
 * value whose keys come out sorted. Both forms must read back to an equal struct, so a new setting
 * touches the expected text, the key count and the round trip together.
 */
#include <gtest/gtest.h>

#include <string>

#include "lw-json/json.h"
#include "lw-layout/format_settings_json.h"

namespace lw::layout {
namespace {

// A text that does not parse is recorded as a failure, and the reader then gets a default Value.
// EXPECT is used because gtest's ASSERT macros need a function returning void.
support::Result<FormatSettings, std::string> read(std::string_view text) {
  auto parsed = json::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return format_settings_from_json(parsed.ok() ? *parsed : json::Value());
}

// Compared character for character, so key order and number form both count: a whole size is
// written 6.0, not 6.
const char* const kDefaultAnswer =
    R"({"profile":"kdp-paperback","trim":"6x9","customTrim":{"w":6.0,"h":9.0},)"
    R"("customMargins":{"top":0.8,"bottom":0.8,"inside":0.875,"outside":0.6},"font":"garamond","fontSize":11.5,)"
    R"("chapterNumbers":false,"dropCaps":true,"justify":true,"hyphenate":true,"sceneBreak":"ornament",)"
    R"("runningHead":"chapter","chapterOpener":"classic","keepLines":true,"bleed":false,)"
    R"("marginSize":"comfortable","titlePage":true,"copyrightPage":true,"halfTitle":false,)"
    R"("printContents":false,"copyrightText":"","contact":"","shortTitle":"","blind":false,"endMarker":true,)"
    R"("dedication":"","language":"en","description":"","cover":"","contentsPage":true,"bookId":""})";

TEST(FormatSettingsJson, ReadsAnySubsetOverTheDefaults) {
  EXPECT_EQ(read("{}").value(), default_settings());
  // Unknown keys are skipped whatever their type, and names match by case: "Profile" does not set
  // the profile.
  EXPECT_EQ(read(R"({"unknown":[1,2],"Profile":"custom"})").value(), default_settings());

  FormatSettings expected = default_settings();
  expected.font_size = 12.0;
  // An integer is accepted for a fractional field, and the fields not named keep their defaults.
  EXPECT_EQ(read(R"({"fontSize":12})").value(), expected);

  // Values are read as they stand; only resolving corrects them.
  auto raw = read(
      R"({"fontSize":40,"sceneBreak":"stars","trim":"9x12","bookId":"x","profile":"KDP",)"
      R"("customTrim":{"w":1,"h":99,"d":3},"customMargins":{"top":0,"bottom":9,"inside":-1,"outside":1e2},)"
      R"("description":"  spaced  ","dropCaps":false})");
  ASSERT_TRUE(raw.ok()) << raw.error();
  EXPECT_EQ(raw->font_size, 40);
  EXPECT_EQ(raw->scene_break, "stars");
  EXPECT_EQ(raw->trim, "9x12");
  EXPECT_EQ(raw->book_id, "x");
  EXPECT_EQ(raw->profile, "KDP");
  // The extra "d" inside customTrim is ignored, as unknown keys are at the top level.
  EXPECT_EQ(raw->custom_trim, (Size{1, 99}));
  EXPECT_EQ(raw->custom_margins, (CustomMargins{0, 9, -1, 100}));
  EXPECT_EQ(raw->description, "  spaced  ");
  EXPECT_FALSE(raw->drop_caps);
}

TEST(FormatSettingsJson, RefusesWrongTypesWholeAndNamesTheKey) {
  // The second string must occur somewhere in the error. The rows show that null does not mean
  // absent, that a quoted number is not converted, and that a nested object must be complete: a
  // missing `h` is not filled from the default trim.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"fontSize":"12"})", "fontSize"},
      {R"({"dropCaps":1})", "dropCaps"},
      {R"({"profile":null})", "profile"},
      {R"({"trim":6})", "trim"},
      {R"({"customTrim":{"w":5}})", "customTrim: missing field `h`"},
      {R"({"customTrim":[5,8]})", "customTrim"},
      {R"({"customTrim":null})", "customTrim"},
      {R"({"customMargins":{"top":1,"bottom":1,"inside":1}})",
       "customMargins: missing field `outside`"},
      {R"({"customMargins":{"top":1,"bottom":1,"inside":"1","outside":1}})", "inside"},
      {R"({"language":["en"]})", "language"},
  };
  for (auto [text, names] : cases) {
    auto r = read(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_NE(r.error().find(names), std::string::npos) << text << " -> " << r.error();
  }
  // The top level must be an object; null and even an empty array are refused, while {} is
  // accepted.
  EXPECT_FALSE(format_settings_from_json(json::Value(nullptr)).ok());
  EXPECT_FALSE(format_settings_from_json(json::Value::array()).ok());
  EXPECT_EQ(read(R"({"fontSize":"12"})").error(),
            "invalid type for `fontSize`: a string, expected a number");
}

TEST(FormatSettingsJson, AnswerListsTheKeysInTableOrder) {
  EXPECT_EQ(format_settings_json(default_settings()), kDefaultAnswer);
}

TEST(FormatSettingsJson, StoredFormSortsKeysAndReadsBackEqual) {
  const std::string stored = json::write_compact(format_settings_to_value(default_settings()));
  EXPECT_TRUE(
      stored.starts_with(R"({"bleed":false,"blind":false,"bookId":"","chapterNumbers":false,)"))
      << stored;
  EXPECT_NE(stored.find(R"("customMargins":{"bottom":0.8,"inside":0.875,"outside":0.6,"top":0.8},)"
                        R"("customTrim":{"h":9.0,"w":6.0})"),
            std::string::npos)
      << stored;
  EXPECT_TRUE(stored.ends_with(R"("titlePage":true,"trim":"6x9"})")) << stored;
  // Counts top-level keys only; customTrim and customMargins are one each.
  EXPECT_EQ(format_settings_to_value(default_settings()).size(), 31u);

  FormatSettings odd = default_settings();
  odd.profile = "custom";
  odd.custom_trim = {5.5, 8.25};
  odd.font_size = 40;
  // Non-ASCII letters, quotes and a newline make the text round trip below depend on correct
  // escaping.
  odd.description = "Ünïcode \"quoted\"\n";
  odd.bleed = true;
  auto back = format_settings_from_json(format_settings_to_value(odd));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, odd);
  auto from_answer = read(format_settings_json(odd));
  ASSERT_TRUE(from_answer.ok());
  EXPECT_EQ(*from_answer, odd);
}

}  // namespace
}  // namespace lw::layout
