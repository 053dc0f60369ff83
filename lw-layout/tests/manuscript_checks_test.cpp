// The checks of a standard manuscript as the author reads them: which items
// appear for the settings and tallies, their texts in both interface
// languages, and the summary around them.
#include "lw-layout/manuscript_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "lw-layout/interface_language.h"

namespace lw::layout {
namespace {

// Starts as a complete manuscript that raises none of the optional items. Each case then changes
// only what it is about.
struct Manuscript {
  Profile profile = *find_profile("manuscript-vellor");
  FormatSettings settings = default_settings();
  std::string author = "Ann Lee";
  std::vector<PageFacts> pages = std::vector<PageFacts>(12, PageFacts{8.5, 11, false});
  ManuscriptData data;

  // The profile id is set before resolve_settings so that the settings are resolved for it. The
  // contact goes in afterwards and reaches the checks exactly as written; without it each case
  // would also report no-contact.
  Manuscript() {
    settings.profile = "manuscript-vellor";
    resolve_settings(settings);
    settings.contact = "Ann Lee\n1 Salt Road";
    data.words = 2000;
  }
  // The final 7 is the layout time in milliseconds. No number of passes is handed over, yet the
  // summary reports 1.
  LayoutSummary run() const { return manuscript_checks({profile, settings, author, pages, data, 7}); }
};

std::vector<std::string> check_ids(const LayoutSummary& s) {
  std::vector<std::string> out;
  for (const CheckItem& c : s.checks) out.push_back(c.id);
  return out;
}

// Returns a copy, so it can be called on the temporary result of run().
std::optional<CheckItem> find_check(const LayoutSummary& s, std::string_view id) {
  for (const CheckItem& c : s.checks)
    if (c.id == id) return c;
  return std::nullopt;
}

class ManuscriptChecks : public ::testing::Test {
 protected:
  // Needed above all by the summary test, which ends in Spanish.
  void TearDown() override { set_ui_language("en"); }
};

TEST_F(ManuscriptChecks, ItemsFollowTheSettingsAndTallies) {
  using Ids = std::vector<std::string>;
  // The ids must match in order as well as in content. A blind manuscript gets the blind item
  // whether or not an author and contact are given, and the no-author and no-contact hints then
  // disappear. An author or contact made only of blanks, tabs or newlines counts as missing.
  struct Case {
    const char* name;
    std::function<void(Manuscript&)> change;
    Ids ids;
  } cases[] = {
      {"complete", [](Manuscript&) {},
       Ids{"page-size", "manuscript-format", "word-count", "guidelines"}},
      {"blind with an author and contact", [](Manuscript& m) { m.settings.blind = true; },
       Ids{"page-size", "manuscript-format", "blind", "word-count", "guidelines"}},
      {"blind without either",
       [](Manuscript& m) {
         m.settings.blind = true;
         m.author = "";
         m.settings.contact = "";
       },
       Ids{"page-size", "manuscript-format", "blind", "word-count", "guidelines"}},
      {"no author", [](Manuscript& m) { m.author = " \t "; },
       Ids{"page-size", "manuscript-format", "no-author", "word-count", "guidelines"}},
      {"no contact", [](Manuscript& m) { m.settings.contact = "\n  \n"; },
       Ids{"page-size", "manuscript-format", "no-contact", "word-count", "guidelines"}},
      {"everything to say",
       [](Manuscript& m) {
         // Everything that can be absent or unverified at once, which fixes the order of the
         // optional items among the four that appear in each case.
         m.author = "";
         m.settings.contact = "";
         m.data.empty_units = {"A"};
         m.data.picture_uses = 1;
         m.profile.source.verified = false;
       },
       Ids{"page-size", "manuscript-format", "no-author", "no-contact", "empty-chapters",
           "pictures-left-out", "word-count", "unverified", "guidelines"}},
  };
  for (const Case& c : cases) {
    Manuscript m;
    c.change(m);
    const LayoutSummary english = m.run();
    EXPECT_EQ(check_ids(english), c.ids) << c.name;
    // The same manuscript is run again in Spanish and the language restored before the next
    // ASSERT, so ids and levels can be compared item by item.
    set_ui_language("es");
    const LayoutSummary spanish = m.run();
    set_ui_language("en");
    // Guards the loop below, which uses one index for both lists.
    ASSERT_EQ(spanish.checks.size(), english.checks.size()) << c.name;
    for (std::size_t i = 0; i < english.checks.size(); ++i) {
      EXPECT_EQ(spanish.checks[i].id, english.checks[i].id) << c.name;
      EXPECT_EQ(spanish.checks[i].level, english.checks[i].level) << c.name;
      EXPECT_NE(spanish.checks[i].title, english.checks[i].title) << c.name;
    }
  }
}

TEST_F(ManuscriptChecks, TextsOfTheCountedItems) {
  // Four empty chapters still name only three, here without a count of the rest. In the word count
  // the Spanish sentence keeps "about 12,300 words" in English, because it quotes what the
  // manuscript itself says; 12345 is shown rounded there and exact at the end. The 200 pages are
  // 0.004 in off in both directions and still pass as letter size.
  struct Case {
    const char* name;
    std::function<void(Manuscript&)> change;
    const char* id;
    const char* level;
    const char* english;
    const char* spanish;
  } cases[] = {
      {"one empty chapter", [](Manuscript& m) { m.data.empty_units = {"A"}; }, "empty-chapters",
       "warning", "A has no text.", "A no tiene texto."},
      {"four empty chapters", [](Manuscript& m) { m.data.empty_units = {"A", "B", "C", "D"}; },
       "empty-chapters", "warning", "A, B, C have no text.", "A, B, C no tienen texto."},
      {"one picture", [](Manuscript& m) { m.data.picture_uses = 1; }, "pictures-left-out", "info",
       "1 picture was left out, as is usual when you send a manuscript.",
       "1 imagen se omitió, como es habitual al enviar un manuscrito."},
      {"two pictures", [](Manuscript& m) { m.data.picture_uses = 2; }, "pictures-left-out",
       "info", "2 pictures were left out, as is usual when you send a manuscript.",
       "2 imágenes se omitieron, como es habitual al enviar un manuscrito."},
      {"12,345 words", [](Manuscript& m) { m.data.words = 12345; }, "word-count", "info",
       "It says about 12,300 words. It is rounded the way manuscripts round it; the exact count "
       "is 12345.",
       "Dice about 12,300 words. Está redondeado como se redondea en los manuscritos; el conteo "
       "exacto es 12345."},
      {"unverified source", [](Manuscript& m) { m.profile.source.verified = false; },
       "unverified", "info", "Check the publication's own guidelines before you send.",
       "Revisa las pautas de la propia publicación antes de enviar."},
      {"200 letter pages",
       [](Manuscript& m) { m.pages.assign(200, PageFacts{8.504, 10.996, false}); }, "page-size",
       "ok", "All 200 pages are 8.5 \u00d7 11 in, with one-inch margins all round.",
       "Las 200 páginas miden 8.5 \u00d7 11 pulgadas, con márgenes de una pulgada por todos "
       "lados."},
      {"two wrong pages",
       [](Manuscript& m) {
         // 8.506 is 0.006 in too wide, just past what is allowed, and the other page is too high.
         // A page counts if either side is off, so the total is 2.
         m.pages[3].w = 8.506;
         m.pages[7].h = 11.75;
       },
       "page-size", "error", "2 pages are not 8.5 \u00d7 11 in.",
       "2 páginas no miden 8.5 \u00d7 11 pulgadas."},
  };
  for (const Case& c : cases) {
    Manuscript m;
    c.change(m);
    const std::optional<CheckItem> english = find_check(m.run(), c.id);
    // Must be an ASSERT, since the lines after it dereference the optional.
    ASSERT_TRUE(english) << c.name;
    // The level is checked in English only; the test above already compares levels between the
    // languages.
    EXPECT_EQ(english->level, c.level) << c.name;
    EXPECT_EQ(english->detail, c.english) << c.name;
    set_ui_language("es");
    const std::optional<CheckItem> spanish = find_check(m.run(), c.id);
    set_ui_language("en");
    ASSERT_TRUE(spanish) << c.name;
    EXPECT_EQ(spanish->detail, c.spanish) << c.name;
  }
}

TEST_F(ManuscriptChecks, SummaryOfAManuscript) {
  Manuscript m;
  // Clears the date in this copy of the profile, to show that the summary passes on a missing date
  // as missing.
  m.profile.source.checked_on.reset();
  const LayoutSummary s = m.run();
  EXPECT_EQ(s.profile_id, "manuscript-vellor");
  EXPECT_EQ(s.profile_name, "Manuscript for agents and magazines");
  EXPECT_EQ(s.trim_w, 8.5);
  EXPECT_EQ(s.trim_h, 11);
  EXPECT_EQ(s.pages, 12u);
  EXPECT_EQ(s.words, 2000u);
  // The margins are one inch on each side although the test sets none, matching the note below.
  EXPECT_EQ(s.margins, (PageMargins{1, 1, 1, 1}));
  EXPECT_EQ(s.margin_note,
            "One-inch margins on every side, 12-point type, double-spaced: the standard "
            "manuscript format.");
  EXPECT_EQ(s.passes, 1u);
  EXPECT_EQ(s.layout_ms, 7u);
  EXPECT_EQ(s.source_url, "https://www.shunn.net/format/");
  EXPECT_TRUE(s.source_verified);
  EXPECT_FALSE(s.checked_on.has_value());
  set_ui_language("es");
  // The texts are made during run(), so a new run is needed after the switch; `s` would still hold
  // the English note.
  EXPECT_EQ(m.run().margin_note,
            "Márgenes de una pulgada por todos lados, letra de 12 puntos y doble espacio: el "
            "formato estándar de manuscrito.");
}

}  // namespace
}  // namespace lw::layout
