/*
 * Checks resolve_settings, which corrects a FormatSettings in place and returns the Profile it
 * settled on. The first test pins the default values and shows that resolving leaves them alone.
 * The second runs a table: a row edits the defaults into an input, then edits a copy of that input
 * into the wanted result, and the loop compares whole structs after one pass and again after a
 * second. Since the rows build on default_settings, a changed default can alter what they test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lw-layout/format_settings.h"

namespace lw::layout {
namespace {

// The table test leans on these values. Its "manuscript default trim" row, for instance, sets only
// the profile and counts on the default 6x9 and garamond being replaced by letter and
// liberation-serif.
TEST(DefaultSettings, HoldTheTableDefaults) {
  const FormatSettings d = default_settings();
  EXPECT_EQ(d.profile, "kdp-paperback");
  EXPECT_EQ(d.trim, "6x9");
  EXPECT_EQ(d.custom_trim, (Size{6, 9}));
  EXPECT_EQ(d.custom_margins, (CustomMargins{0.8, 0.8, 0.875, 0.6}));
  EXPECT_EQ(d.font, "garamond");
  EXPECT_EQ(d.font_size, 11.5);
  EXPECT_FALSE(d.chapter_numbers);
  EXPECT_TRUE(d.drop_caps && d.justify && d.hyphenate && d.keep_lines);
  EXPECT_EQ(d.scene_break, "ornament");
  EXPECT_EQ(d.running_head, "chapter");
  EXPECT_EQ(d.chapter_opener, "classic");
  EXPECT_FALSE(d.bleed);
  EXPECT_EQ(d.margin_size, "comfortable");
  EXPECT_TRUE(d.title_page && d.copyright_page);
  EXPECT_FALSE(d.half_title || d.print_contents || d.blind);
  EXPECT_TRUE(d.end_marker && d.contents_page);
  // The joined text is empty only if all seven fields are, so one check covers them; a failure
  // shows the text but not which field held it.
  EXPECT_EQ(d.copyright_text + d.contact + d.short_title + d.dedication + d.description + d.cover +
                d.book_id,
            "");
  EXPECT_EQ(d.language, "en");

  // resolve_settings writes into its argument, so a copy is resolved and d stays unchanged for the
  // comparison.
  FormatSettings resolved = d;
  EXPECT_EQ(resolve_settings(resolved).id, "kdp-paperback");
  EXPECT_EQ(resolved, d);
}

// One table row. Because `expected` starts from the edited input, it names only the fields the
// resolver must change, and an empty lambda means the input is kept as given. Side effects must be
// named too: "courier on the ebook" also clears trim, since the default 6x9 is still there.
struct Case {
  const char* what;
  std::function<void(FormatSettings&)> given;
  std::function<void(FormatSettings&)> expected;  // applied to the given settings
  // Null skips the check against a named profile; the returned id must still match the resolved
  // settings.
  const char* profile_used = nullptr;
};

// Counts pieces, not bytes: 4001 times "é" is 8002 bytes in UTF-8 but 4001 characters, which is
// how the description row shows that the limit of 4000 counts characters.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// The accepted form: the urn:uuid: prefix, then lower-case hex in groups of 8-4-4-4-12. The
// rejected book id rows are near misses of this value, and each of them resolves to an empty id
// instead of a repaired one.
const std::string kUuid = "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e";

// Unknown choices fall back to a default that can depend on the profile, numbers are clamped to
// their range, and description and cover are trimmed before they are cut. The long description row
// shows that order: two blanks and 5000 letters give 4000 letters, where cutting first would leave
// 3998.
TEST(ResolveSettings, CorrectsEveryFieldAsTheRulesSay) {
  const Case cases[] = {
      {"unknown profile", [](auto& s) { s.profile = "lulu"; },
       [](auto& s) { s.profile = "kdp-paperback"; }, "kdp-paperback"},
      {"profile in capitals", [](auto& s) { s.profile = "CUSTOM"; },
       [](auto& s) { s.profile = "kdp-paperback"; }, "kdp-paperback"},
      {"trim not offered by IngramSpark",
       [](auto& s) { s.profile = "ingramspark-paperback", s.trim = "8.5x11"; },
       [](auto& s) { s.trim = "6x9"; }, "ingramspark-paperback"},
      {"trim offered by KDP", [](auto& s) { s.trim = "8.5x11"; }, [](auto&) {}, "kdp-paperback"},
      {"any trim with custom", [](auto& s) { s.profile = "custom", s.trim = "5x8"; },
       [](auto& s) { s.trim = "custom"; }, "custom"},
      {"any trim with ebook", [](auto& s) { s.profile = "ebook-epub3", s.trim = "6x9"; },
       [](auto& s) { s.trim = ""; }, "ebook-epub3"},
      {"trim with letter case", [](auto& s) { s.trim = "6X9"; }, [](auto& s) { s.trim = "6x9"; }},
      {"manuscript default trim", [](auto& s) { s.profile = "manuscript-vellor"; },
       [](auto& s) { s.trim = "letter", s.font = "liberation-serif"; }, "manuscript-vellor"},
      {"unknown font", [](auto& s) { s.font = "Garamond"; }, [](auto& s) { s.font = "garamond"; }},
      {"font with a blank", [](auto& s) { s.font = " liberation-serif"; },
       [](auto& s) { s.font = "garamond"; }},
      {"courier on a paperback", [](auto& s) { s.font = "courier-prime"; },
       [](auto& s) { s.font = "garamond"; }},
      {"courier on the ebook", [](auto& s) { s.profile = "ebook-epub3", s.font = "courier-prime"; },
       [](auto& s) { s.trim = "", s.font = "garamond"; }},
      {"liberation on a paperback", [](auto& s) { s.font = "liberation-serif"; }, [](auto&) {}},
      {"garamond on a manuscript",
       [](auto& s) { s.profile = "manuscript-vellor", s.trim = "letter"; },
       [](auto& s) { s.font = "liberation-serif"; }},
      {"courier on a manuscript",
       [](auto& s) {
         // Which fonts are allowed depends on the profile: courier-prime stays here but falls back
         // to garamond on the paperback and the ebook. Trim is set to letter so that nothing is
         // left to correct.
         s.profile = "manuscript-vellor", s.trim = "letter", s.font = "courier-prime";
       },
       [](auto&) {}},
      {"unknown font on a manuscript",
       [](auto& s) { s.profile = "manuscript-vellor", s.trim = "letter", s.font = "times"; },
       [](auto& s) { s.font = "liberation-serif"; }},
      {"font size above", [](auto& s) { s.font_size = 20; }, [](auto& s) { s.font_size = 14; }},
      {"font size below", [](auto& s) { s.font_size = 8; }, [](auto& s) { s.font_size = 9; }},
      {"font size inside", [](auto& s) { s.font_size = 12.25; }, [](auto&) {}},
      {"scene break", [](auto& s) { s.scene_break = "stars"; },
       [](auto& s) { s.scene_break = "ornament"; }},
      {"scene break kept", [](auto& s) { s.scene_break = "space"; }, [](auto&) {}},
      {"bleed on KDP", [](auto& s) { s.bleed = true; }, [](auto&) {}},
      {"bleed on IngramSpark", [](auto& s) { s.profile = "ingramspark-paperback", s.bleed = true; },
       [](auto&) {}},
      {"bleed on manuscript",
       [](auto& s) { s.profile = "manuscript-vellor", s.trim = "letter", s.bleed = true; },
       [](auto& s) { s.bleed = false, s.font = "liberation-serif"; }},
      {"bleed on ebook", [](auto& s) { s.profile = "ebook-epub3", s.trim = "", s.bleed = true; },
       [](auto& s) { s.bleed = false; }},
      {"bleed on custom", [](auto& s) { s.profile = "custom", s.trim = "custom", s.bleed = true; },
       [](auto& s) { s.bleed = false; }},
      {"margin size", [](auto& s) { s.margin_size = "Roomy"; },
       [](auto& s) { s.margin_size = "comfortable"; }},
      {"margin size kept", [](auto& s) { s.margin_size = "snug"; }, [](auto&) {}},
      {"chapter opener", [](auto& s) { s.chapter_opener = "fancy"; },
       [](auto& s) { s.chapter_opener = "classic"; }},
      {"chapter opener kept", [](auto& s) { s.chapter_opener = "numeral"; }, [](auto&) {}},
      {"running head", [](auto& s) { s.running_head = ""; },
       [](auto& s) { s.running_head = "chapter"; }},
      {"running head kept", [](auto& s) { s.running_head = "titles"; }, [](auto&) {}},
      {"custom trim clamped on any profile",
       [](auto& s) {
         // The profile is still the default paperback, so this also shows that the custom size is
         // corrected while it is not the chosen trim.
         s.custom_trim = {2, 30};
       },
       [](auto& s) {
         s.custom_trim = {3, 17};
       }},
      {"custom trim clamped above and below",
       [](auto& s) {
         // With the row before, this reaches both ends of both ranges: 3 to 12 for the first
         // number and 4 to 17 for the second.
         s.custom_trim = {13, 3};
       },
       [](auto& s) {
         s.custom_trim = {12, 4};
       }},
      {"custom margins clamped",
       [](auto& s) {
         // All four margins share the range 0.1 to 3, so 0 and 0.05 rise to 0.1 while 5 and 3.5
         // drop to 3.
         s.custom_margins = {0, 5, 0.05, 3.5};
       },
       [](auto& s) {
         s.custom_margins = {0.1, 3, 0.1, 3};
       }},
      {"blank language", [](auto& s) { s.language = " \t\u00a0"; },
       [](auto& s) { s.language = "en"; }},
      {"empty language", [](auto& s) { s.language = ""; }, [](auto& s) { s.language = "en"; }},
      {"language kept with its blank", [](auto& s) { s.language = " es"; }, [](auto&) {}},
      {"long description", [](auto& s) { s.description = "  " + repeat("d", 5000); },
       [](auto& s) { s.description = repeat("d", 4000); }},
      {"description cut by characters", [](auto& s) { s.description = repeat("é", 4001) + " "; },
       [](auto& s) { s.description = repeat("é", 4000); }},
      {"description trimmed of Unicode space",
       [](auto& s) { s.description = "\u2003Hello world\u3000\n"; },
       [](auto& s) { s.description = "Hello world"; }},
      {"cover name", [](auto& s) { s.cover = " " + repeat("c", 70); },
       [](auto& s) { s.cover = repeat("c", 60); }},
      {"book id kept", [](auto& s) { s.book_id = kUuid; }, [](auto&) {}},
      {"book id in capitals",
       [](auto& s) { s.book_id = "urn:uuid:0F8FAD5B-D9CB-469F-A165-70867728950E"; },
       [](auto& s) { s.book_id = ""; }},
      {"book id with braces",
       [](auto& s) { s.book_id = "urn:uuid:{0f8fad5b-d9cb-469f-a165-70867728950e}"; },
       [](auto& s) { s.book_id = ""; }},
      {"book id with another prefix",
       [](auto& s) { s.book_id = "uuid:0f8fad5b-d9cb-469f-a165-70867728950e"; },
       [](auto& s) { s.book_id = ""; }},
      {"book id with four groups",
       [](auto& s) { s.book_id = "urn:uuid:0f8fad5b-d9cb-469f-a16570867728950e"; },
       [](auto& s) { s.book_id = ""; }},
      {"book id with a shifted hyphen",
       [](auto& s) { s.book_id = "urn:uuid:0f8fad5bd-9cb-469f-a165-70867728950e"; },
       [](auto& s) { s.book_id = ""; }},
      {"book id with a trailing blank", [](auto& s) { s.book_id = kUuid + " "; },
       [](auto& s) { s.book_id = ""; }},
      {"free texts pass",
       [](auto& s) { s.copyright_text = "  x  ", s.contact = "\n", s.dedication = " d"; },
       [](auto&) {}},
  };
  for (const Case& c : cases) {
    FormatSettings given = default_settings();
    c.given(given);
    FormatSettings expected = given;
    // Must run after `given` has been applied, because the copy it edits carries the row's input.
    c.expected(expected);
    FormatSettings resolved = given;
    const Profile used = resolve_settings(resolved);
    // Comparing the whole struct also catches a field that was changed without the row asking for
    // it. The label is printed because a failed EXPECT does not stop the loop.
    EXPECT_EQ(resolved, expected) << c.what;
    if (c.profile_used != nullptr) {
      EXPECT_EQ(used.id, c.profile_used) << c.what;
    }
    // The returned profile and the stored name must agree even after a fallback: "lulu" has to
    // give kdp-paperback in both places.
    EXPECT_EQ(used.id, resolved.profile) << c.what;

    // A second pass changes nothing.
    FormatSettings again = resolved;
    // Corrected values must themselves be acceptable input: a font size of 20 becomes 14, and 14
    // has to stay 14.
    resolve_settings(again);
    EXPECT_EQ(again, resolved) << c.what;
  }
}

}  // namespace
}  // namespace lw::layout
