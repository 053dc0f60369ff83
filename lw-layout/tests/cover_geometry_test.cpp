/*
 * Checks the cover arithmetic and its wording: from printer, trim, page count, paper or typed
 * spine to the boxes of a full cover sheet, the notes beside them and the refusals. Most tests
 * build a CoverInput, usually through kdp(), and pass it to ok() or refused(), which run the core
 * and unwrap the answer or the error. The numbers are compared exactly, so the expected values
 * also fix the rounding. The language test changes a shared setting and ends on English. The last
 * tests cover reading the question from JSON and writing the answer.
 */
#include <gtest/gtest.h>

#include <string>

#include "lw-json/json.h"
#include "lw-layout/cover_geometry.h"
#include "lw-layout/cover_geometry_json.h"

namespace lw::layout {
namespace {

const std::string kReminder =
    "If you add or remove pages after making the cover, work the spine out again: it changes with "
    "every page.";
const std::string kReminderEs =
    "Si agregas o quitas páginas después de hacer la portada, vuelve a calcular el lomo: cambia "
    "con cada página.";

CoverInput kdp(double w, double h, std::uint32_t pages) {
  return {"kdp-paperback", w, h, pages, {}, {}};
}

// On an error this records a failure and returns an empty geometry, so the test's own comparisons
// still run without dereferencing a missing value.
CoverGeometry ok(const CoverInput& in, UiLanguage lang = UiLanguage::english) {
  auto g = cover_geometry_core(in, lang);
  EXPECT_TRUE(g.ok()) << (g.ok() ? "" : g.error());
  return g.ok() ? *g : CoverGeometry{};
}

std::string refused(const CoverInput& in) {
  auto g = cover_geometry_core(in, UiLanguage::english);
  EXPECT_FALSE(g.ok());
  return g.ok() ? "" : g.error();
}

TEST(CoverGeometry, KdpSixByNineWithTwoHundredPages) {
  const CoverGeometry g = ok(kdp(6, 9, 200));
  EXPECT_EQ(g.profile_id, "kdp-paperback");
  EXPECT_EQ(g.profile_name, "Amazon KDP paperback");
  EXPECT_EQ(g.pages, 200u);
  EXPECT_EQ(g.spine_in, 0.5);
  EXPECT_EQ(g.spine_mm, 12.7);
  EXPECT_EQ(g.spine_basis, "200 pages × 0.0025 in a page (Black and white, cream paper)");
  EXPECT_EQ(g.bleed_in, 0.125);
  // Across: 0.125 bleed + 6 back + 0.5 spine + 6 front + 0.125 bleed = 12.75. Down: 9 + two bleeds
  // = 9.25.
  EXPECT_EQ(g.full_w, 12.75);
  EXPECT_EQ(g.full_h, 9.25);
  // Boxes are x, y, width, height on the full sheet, bleed included: the spine starts at 0.125 + 6
  // = 6.125 and the front at 6.625.
  EXPECT_EQ(g.back, (CoverBox{0.125, 0.125, 6, 9}));
  EXPECT_EQ(g.spine, (CoverBox{6.125, 0.125, 0.5, 9}));
  EXPECT_EQ(g.front, (CoverBox{6.625, 0.125, 6, 9}));
  EXPECT_EQ(g.back_safe, (CoverBox{0.25, 0.25, 5.75, 8.75}));
  EXPECT_EQ(g.front_safe, (CoverBox{6.75, 0.25, 5.75, 8.75}));
  // The barcode ends 0.25 in short of the back's far edges: 6.125 - 0.25 - 2 = 3.875 and 9.125 -
  // 0.25 - 1.2 = 7.675.
  EXPECT_EQ(g.barcode, (CoverBox{3.875, 7.675, 2, 1.2}));
  EXPECT_FALSE(g.barcode_verified);
  EXPECT_EQ(g.spine_text, (SpineText{true, 0.0625, "Keep spine text 0.0625 in from each fold."}));
  EXPECT_EQ(g.notes, std::vector<std::string>{kReminder});
  EXPECT_TRUE(g.source_verified);
  EXPECT_EQ(g.checked_on, "2026-10-19");
  EXPECT_TRUE(g.source_notes.value().starts_with("Spine width (pages x thickness per paper type)"));
  EXPECT_EQ(g.source_url, find_profile("kdp-paperback")->print_cover->source.url);
}

TEST(CoverGeometry, OddCountOnWhitePaperGivesAThinSpine) {
  CoverInput in = kdp(5, 8, 101);
  in.paper = "bw-white";
  const CoverGeometry g = ok(in);
  EXPECT_EQ(g.pages, 102u);
  // 101 is raised to 102 before the spine is worked out: 102 × 0.002252 = 0.229704, kept to four
  // decimals as 0.2297. Millimetres keep two, 5.83, and the full width is 10.25 + 0.2297 =
  // 10.4797.
  EXPECT_EQ(g.spine_in, 0.2297);
  EXPECT_EQ(g.spine_mm, 5.83);
  EXPECT_EQ(g.full_w, 10.4797);
  EXPECT_EQ(g.spine_basis, "102 pages × 0.002252 in a page (Black and white, white paper)");
  EXPECT_EQ(g.notes,
            (std::vector<std::string>{
                "Your 101 pages are counted as 102: a printed book always has an even number.",
                "This spine is very thin: any text on it will be tiny.", kReminder}));

  const CoverGeometry es = ok(in, UiLanguage::spanish);
  EXPECT_EQ(
      es.notes,
      (std::vector<std::string>{
          "Tus 101 páginas se cuentan como 102: un libro impreso siempre tiene un número par.",
          "Este lomo es muy delgado: cualquier texto en él quedará diminuto.", kReminderEs}));
  EXPECT_EQ(es.spine_text.note, "Deja el texto del lomo a 0.0625 in de cada doblez.");
  // The sentences follow the language, but the basis and the profile name stay English.
  EXPECT_EQ(es.spine_basis, g.spine_basis);
  EXPECT_EQ(es.profile_name, "Amazon KDP paperback");
}

TEST(CoverGeometry, SpineTextNeedsEnoughPages) {
  const CoverGeometry g = ok(kdp(6, 9, 60));
  EXPECT_EQ(g.spine_in, 0.15);
  EXPECT_EQ(g.spine_text, (SpineText{false, 0.0625,
                                     "Amazon KDP paperback doesn't allow text on the spine under "
                                     "79 pages: leave the spine plain."}));
  EXPECT_EQ(g.notes,
            std::vector<std::string>{kReminder});  // no thin-spine note when text is not allowed

  const CoverGeometry es = ok(kdp(6, 9, 60), UiLanguage::spanish);
  EXPECT_EQ(es.spine_text.note,
            "Amazon KDP (tapa blanda) no permite texto en el lomo con menos de 79 páginas: deja el "
            "lomo liso.");
  EXPECT_EQ(es.notes, std::vector<std::string>{kReminderEs});

  // 77 pages count as 78, still under 79; 78 rounds to itself; 79 counts as 80.
  EXPECT_FALSE(ok(kdp(6, 9, 77)).spine_text.allowed);
  EXPECT_TRUE(ok(kdp(6, 9, 79)).spine_text.allowed);
}

TEST(CoverGeometry, IngramSparkNeedsATypedSpine) {
  CoverInput in{"ingramspark-paperback", 6, 9, 120, {}, {}};
  EXPECT_EQ(refused(in),
            "IngramSpark paperback works out the spine itself. Make the book's cover template in "
            "its Cover Template "
            "Generator, then type the spine width it gives you.");
  in.spine_in = 0;
  EXPECT_EQ(refused(in).substr(0, 21), "IngramSpark paperback");

  in.spine_in = 0.3;
  const CoverGeometry g = ok(in);
  EXPECT_EQ(g.spine_basis, "the width you typed");
  EXPECT_EQ(g.spine_in, 0.3);
  // Spines narrower than 0.35 in get half the clearance, 0.03125 in place of 0.0625.
  EXPECT_EQ(g.spine_text.clearance_in, 0.03125);
  // This printer's barcode is centred on the back: 0.125 + (6 - 1.75) / 2 = 2.25 and 0.125 + (9 -
  // 1) / 2 = 4.125.
  EXPECT_EQ(g.barcode, (CoverBox{2.25, 4.125, 1.75, 1}));
  EXPECT_EQ(g.back_safe, (CoverBox{0.375, 0.375, 5.5, 8.5}));
  EXPECT_TRUE(g.barcode_verified);
  EXPECT_TRUE(g.source_url.ends_with(".pdf"));

  in.spine_in = 0.35;  // not narrower than the rule's bound
  EXPECT_EQ(ok(in).spine_text.clearance_in, 0.0625);

  in.pages = 40;  // no page range, but spine text only from 48
  EXPECT_FALSE(ok(in).spine_text.allowed);
  EXPECT_EQ(ok(in).spine_text.note,
            "IngramSpark paperback doesn't allow text on the spine under 48 pages: leave the spine "
            "plain.");
}

TEST(CoverGeometry, TypedSpineRules) {
  CoverInput in = kdp(6, 9, 200);
  in.spine_in = 4;
  EXPECT_EQ(ok(in).spine_in, 4);
  in.spine_in = 4.0001;
  EXPECT_EQ(refused(in), "A spine wider than 4 inches can't be right. Check the number.");
  // Zero, negative and NaN are treated as no typed spine, so the page count decides again: 200 ×
  // 0.0025 = 0.5.
  for (double ignored : {0.0, -1.0, std::nan("")}) {
    in.spine_in = ignored;
    EXPECT_EQ(ok(in).spine_in, 0.5) << ignored;
  }
  // A typed spine wins over the paper, which is then not looked at.
  in.spine_in = 0.61234;
  in.paper = "no-such-paper";
  const CoverGeometry g = ok(in);
  EXPECT_EQ(g.spine_in, 0.6123);
  EXPECT_EQ(g.spine_basis, "the width you typed");
  // The front is placed after the rounded 0.6123, not the typed 0.61234, so the boxes agree with
  // the spine shown.
  EXPECT_EQ(g.front.x, 0.125 + 6 + 0.6123);
}

TEST(CoverGeometry, TrimRange) {
  EXPECT_TRUE(cover_geometry_core(kdp(2, 14, 200), UiLanguage::english).ok());
  EXPECT_TRUE(cover_geometry_core(kdp(7.3, 9.1, 200), UiLanguage::english).ok());
  for (auto [w, h] : {std::pair{1.99, 9.0}, {6.0, 14.01}, {std::nan(""), 9.0}, {6.0, -9.0}}) {
    EXPECT_EQ(refused(kdp(w, h, 200)), "Page sizes between 2 and 14 inches are supported.")
        << w << " " << h;
  }
}

TEST(CoverGeometry, BarcodeThatDoesNotFit) {
  const CoverGeometry g = ok(kdp(2, 2, 200));
  // The back ends at 2.125, so the 2 in wide barcode would start at 2.125 - 0.25 - 2 = -0.125, off
  // the sheet. The box is still answered, with a note in place of a refusal.
  EXPECT_EQ(g.barcode, (CoverBox{-0.125, 0.675, 2, 1.2}));
  EXPECT_EQ(
      g.notes,
      (std::vector<std::string>{
          "This page is too small for the barcode area, so the printer will place its own barcode.",
          kReminder}));
  // 201 pages bring the even-count note first, which moves the barcode note to index 1.
  EXPECT_EQ(ok(kdp(2, 2, 201), UiLanguage::spanish).notes[1],
            "Esta página es demasiado pequeña para el área del código de barras, así que la "
            "imprenta pondrá el suyo.");
}

TEST(CoverGeometry, RefusalsInTheirOrder) {
  CoverInput bad_paper = kdp(6, 9, 200);
  bad_paper.paper = "gloss";
  // A paper given as an empty string is refused, unlike a paper left out, which means the default.
  CoverInput empty_paper = kdp(6, 9, 200);
  empty_paper.paper = "";
  // Some cases break several rules at once to fix the order: manuscript-vellor with a 1 in width
  // and no pages is refused for its profile, and KDP with the same numbers for its size. Profile
  // ids match by exact case. The largest 32-bit count is odd and has no even number above it that
  // fits, hence its own refusal.
  const std::pair<CoverInput, std::string> cases[] = {
      {{"KDP-PAPERBACK", 6, 9, 200, {}, {}}, "That printer isn't one this app knows."},
      {{"", 6, 9, 200, {}, {}}, "That printer isn't one this app knows."},
      {{"custom", 6, 9, 200, {}, {}}, "That choice has no cover. Pick Amazon KDP or IngramSpark."},
      {{"ebook-epub3", 6, 9, 200, {}, {}},
       "That choice has no cover. Pick Amazon KDP or IngramSpark."},
      {{"manuscript-vellor", 1, 9, 0, {}, {}},
       "That choice has no cover. Pick Amazon KDP or IngramSpark."},
      {{"kdp-paperback", 1, 9, 0, {}, {}}, "Page sizes between 2 and 14 inches are supported."},
      {kdp(6, 9, 0), "Type the number of pages in your book first."},
      {kdp(6, 9, 10), "Amazon KDP paperback needs at least 24 pages and this book has 10."},
      {kdp(6, 9, 900), "Amazon KDP paperback allows at most 828 pages and this book has 900."},
      {kdp(6, 9, 4294967295u),
       "Amazon KDP paperback allows at most 828 pages and this book has 4294967295."},
      {bad_paper, "That paper isn't one this printer offers."},
      {empty_paper, "That paper isn't one this printer offers."},
      {{"ingramspark-paperback", 6, 9, 4294967295u, {}, 0.5},
       "A book can't have 4294967295 pages. Check the number."},
  };
  for (const auto& [in, message] : cases)
    EXPECT_EQ(refused(in), message) << in.profile << " " << in.pages;

  // The same refusals in Spanish: errors are never translated.
  EXPECT_EQ(cover_geometry_core(kdp(6, 9, 10), UiLanguage::spanish).error(),
            "Amazon KDP paperback needs at least 24 pages and this book has 10.");

  // The largest even count still fits.
  CoverInput huge{"ingramspark-paperback", 6, 9, 4294967294u, {}, 0.5};
  EXPECT_EQ(ok(huge).pages, 4294967294u);
}

TEST(CoverGeometry, FollowsTheInterfaceLanguage) {
  set_ui_language("ES-mx");
  EXPECT_EQ(ui_language(), UiLanguage::spanish);
  auto es = cover_geometry_core(kdp(6, 9, 200));
  // The language is Spanish before this call, so English afterwards shows that a text too short to
  // match resets it and doesn't merely leave it.
  set_ui_language("e");
  EXPECT_EQ(ui_language(), UiLanguage::english);
  set_ui_language("es");
  EXPECT_EQ(ui_language(), UiLanguage::spanish);
  // Calls without a language argument read this shared setting, so the test ends on English for
  // those that follow.
  set_ui_language("en");
  auto en = cover_geometry_core(kdp(6, 9, 200));
  ASSERT_TRUE(es.ok() && en.ok());
  EXPECT_EQ(es->notes, std::vector<std::string>{kReminderEs});
  EXPECT_EQ(en->notes, std::vector<std::string>{kReminder});
}

// --- JSON ---

support::Result<CoverInput, std::string> read_input(std::string_view text) {
  auto parsed = json::parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return cover_input_from_json(parsed.ok() ? *parsed : json::Value());
}

TEST(CoverInputJson, ReadsTheQuestion) {
  auto in =
      read_input(R"({"profile":"kdp-paperback","trimW":6,"trimH":9,"pages":200,"title":"x"})");
  ASSERT_TRUE(in.ok()) << in.error();
  EXPECT_EQ(*in, kdp(6, 9, 200));

  // The reader doesn't judge values: an empty paper and a zero spine come through as given, and
  // cover_geometry_core decides what they mean.
  auto full = read_input(
      R"({"profile":"p","trimW":6.5,"trimH":9e0,"pages":4294967295,"paper":"","spineIn":0})");
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(*full, (CoverInput{"p", 6.5, 9, 4294967295u, "", 0.0}));

  auto nulls =
      read_input(R"({"profile":"p","trimW":6,"trimH":9,"pages":0,"paper":null,"spineIn":null})");
  ASSERT_TRUE(nulls.ok()) << nulls.error();
  EXPECT_FALSE(nulls->paper.has_value());
  EXPECT_FALSE(nulls->spine_in.has_value());
}

TEST(CoverInputJson, RefusesAMalformedQuestion) {
  // The page count must be a JSON integer that fits 32 bits: 200.0 is refused for its form and
  // 4294967296 for being one too large. The error has to name the field at fault.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"trimW":6,"trimH":9,"pages":200})", "profile"},
      {R"({"profile":"p","trimW":6,"trimH":9,"pages":200.0})", "pages"},
      {R"({"profile":"p","trimW":6,"trimH":9,"pages":-2})", "pages"},
      {R"({"profile":"p","trimW":6,"trimH":9,"pages":4294967296})", "pages"},
      {R"({"profile":"p","trimW":"6","trimH":9,"pages":2})", "trimW"},
      {R"({"profile":"p","trimW":6,"trimH":null,"pages":2})", "trimH"},
      {R"({"profile":null,"trimW":6,"trimH":9,"pages":2})", "profile"},
      {R"({"profile":"p","trimW":6,"trimH":9,"pages":2,"paper":3})", "paper"},
      {R"({"profile":"p","trimW":6,"trimH":9,"pages":2,"spineIn":"0.3"})", "spineIn"},
      {R"(["p",6,9,2])", "expected an object"},
  };
  for (auto [text, key] : cases) {
    auto in = read_input(text);
    ASSERT_FALSE(in.ok()) << text;
    EXPECT_NE(in.error().find(key), std::string::npos) << text << " -> " << in.error();
  }
  // A doubled key never gets this far: the JSON reader refuses the text.
  EXPECT_FALSE(json::parse(R"({"profile":"p","profile":"q","trimW":6,"trimH":9,"pages":2})").ok());
}

TEST(CoverGeometryJson, WritesTheAnswerInItsOrder) {
  const std::string text = cover_geometry_json(ok(kdp(6, 9, 200)));
  // Comparing a prefix fixes the order of the keys, and whole measures keep a decimal, 6.0, while
  // pages doesn't. One piece uses the delimiter x because its text contains a parenthesis followed
  // by a quote, which would end a plain raw string. The prefix stops at sourceUrl, whose value
  // comes from the profile.
  const std::string head =
      R"({"profileId":"kdp-paperback","profileName":"Amazon KDP paperback","pages":200,"spineIn":0.5,)"
      R"x("spineMm":12.7,"spineBasis":"200 pages × 0.0025 in a page (Black and white, cream paper)",)x"
      R"("bleedIn":0.125,"trimW":6.0,"trimH":9.0,"fullW":12.75,"fullH":9.25,)"
      R"("back":{"x":0.125,"y":0.125,"w":6.0,"h":9.0},"spine":{"x":6.125,"y":0.125,"w":0.5,"h":9.0},)"
      R"("front":{"x":6.625,"y":0.125,"w":6.0,"h":9.0},"backSafe":{"x":0.25,"y":0.25,"w":5.75,"h":8.75},)"
      R"("frontSafe":{"x":6.75,"y":0.25,"w":5.75,"h":8.75},"barcode":{"x":3.875,"y":7.675,"w":2.0,"h":1.2},)"
      R"("barcodeVerified":false,"spineText":{"allowed":true,"clearanceIn":0.0625,)"
      R"("note":"Keep spine text 0.0625 in from each fold."},"notes":["If you add or remove pages after making )"
      R"(the cover, work the spine out again: it changes with every page."],"sourceUrl":")";
  EXPECT_TRUE(text.starts_with(head)) << text;
  EXPECT_NE(
      text.find(R"(","sourceVerified":true,"checkedOn":"2026-10-19","sourceNotes":"Spine width)"),
      std::string::npos)
      << text;

  CoverGeometry none = ok(kdp(6, 9, 200));
  // Empty optionals are written as null; their keys stay in the answer.
  none.checked_on.reset();
  none.source_notes.reset();
  EXPECT_TRUE(cover_geometry_json(none).ends_with(R"("checkedOn":null,"sourceNotes":null})"));
}

}  // namespace
}  // namespace lw::layout
