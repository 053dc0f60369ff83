/*
 * Checks the JSON spec that is built from format settings, a printer profile, a trim size and page
 * margins. Most tests compare the compact text, so key order and number format count as much as
 * the values. The others change one setting or profile field and read back the key it should
 * affect. The last test covers the shorter spec for manuscripts.
 */
#include "lw-layout/page_spec.h"
#include "lw-json/json.h"

#include <gtest/gtest.h>

namespace lw::layout {
namespace {

std::string spec_text(const FormatSettings& s, const Profile& p, Size trim, PageMargins m) {
  return json::write_compact(make_spec_value(s, p, trim, m));
}

// Keys come out in alphabetical order at each level. In the margins passed here the third number
// is the inside and the fourth the outside.
TEST(PageSpec, DefaultInteriorPassWrittenInKeyOrder) {
  const Profile kdp = find_profile("kdp-paperback").value();
  EXPECT_EQ(spec_text(default_settings(), kdp, {6, 9}, {0.75, 0.75, 0.875, 0.5}),
            R"({"bleed":0.0,"dropcap":{"enabled":true,"lines":3},"head":"chapter",)"
            R"("margins":{"bottom":0.75,"inside":0.875,"outside":0.5,"top":0.75},)"
            R"("opener":{"gap":0.35,"kind":"classic","sink":1.3},"scene":"ornament",)"
            R"("text":{"font":"EB Garamond","hyphenate":true,"justify":true,"lang":"en",)"
            R"("leading":0.62,"size":11.5,"smallcaps":"native","widowCost":100},"trim":{"h":9.0,"w":6.0}})");
}

// The sink of 1.3 at a height of 9 in scales to 1.3 × 8 / 9 for this trim, and is written with all
// its digits, not rounded.
TEST(PageSpec, SinkFollowsTheTrimHeightWrittenInFull) {
  const Profile kdp = find_profile("kdp-paperback").value();
  const json::Value spec = make_spec_value(default_settings(), kdp, {5, 8}, {});
  EXPECT_EQ(json::write_compact(spec["opener"]["sink"]), "1.1555555555555557");
}

TEST(PageSpec, BleedNeedsTheSettingAndAProfileBleed) {
  FormatSettings s = default_settings();
  const Profile kdp = find_profile("kdp-paperback").value();
  Profile none = kdp;
  none.interior_bleed_in.reset();
  EXPECT_EQ(make_spec_value(s, kdp, {6, 9}, {})["bleed"], 0.0);
  s.bleed = true;
  EXPECT_EQ(make_spec_value(s, none, {6, 9}, {})["bleed"], 0.0);
  EXPECT_EQ(make_spec_value(s, kdp, {6, 9}, {})["bleed"], 0.125);
}

// Lines not kept together give the integer 0, not 0.0; the default cost is 100.
TEST(PageSpec, FontDecidesLeadingAndSmallCapitalsAndKeepLinesTheIntegerCost) {
  FormatSettings s = default_settings();
  s.font = "liberation-serif";
  s.keep_lines = false;
  const json::Value text = make_spec_value(s, find_profile("custom").value(), {6, 9}, {})["text"];
  EXPECT_EQ(json::write_compact(text),
            R"({"font":"Liberation Serif","hyphenate":true,"justify":true,"lang":"en",)"
            R"("leading":0.58,"size":11.5,"smallcaps":"fake","widowCost":0})");
}

TEST(PageSpec, TwoPassesDifferOnlyInTheInsideMargin) {
  const Profile kdp = find_profile("kdp-paperback").value();
  const std::string a = spec_text(default_settings(), kdp, {6, 9}, {0.75, 0.75, 0.875, 0.5});
  std::string b = spec_text(default_settings(), kdp, {6, 9}, {0.75, 0.75, 1.0, 0.5});
  const std::string from = "\"inside\":0.875", to = "\"inside\":1.0";
  ASSERT_NE(a.find(from), std::string::npos);
  // Putting the first pass's margin into the second text must make both equal, which proves no
  // other key moved.
  b.replace(b.find(to), to.size(), from);
  EXPECT_EQ(a, b);
}

TEST(PageSpec, ManuscriptSpecHoldsTheFamilyAndLanguage) {
  FormatSettings s = default_settings();
  s.font = "courier-prime";
  s.language = "es";
  EXPECT_EQ(json::write_compact(manuscript_spec_value(s)),
            R"({"text":{"font":"Courier Prime","lang":"es"}})");
  // An unknown font id falls back to the default family.
  s.font = "comic";
  EXPECT_EQ(manuscript_spec_value(s)["text"]["font"], "EB Garamond");
}

}  // namespace
}  // namespace lw::layout
