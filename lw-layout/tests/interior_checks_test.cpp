// The preflight checks as the author reads them: which items appear for a
// profile, a page count and the pictures, and their exact texts in both
// interface languages.
#include "lw-layout/interior_checks.h"

#include <gtest/gtest.h>

#include "lw-layout/interface_language.h"

namespace lw::layout {
namespace {

// A book of `n` pages of one size on a profile, with default settings.
struct Book {
  // Held by value, so a test can change the printer's rules for its own book.
  Profile profile;
  FormatSettings settings = default_settings();
  // Stays 6 × 9 in whatever page size the constructor is given, which lets a test make the pages
  // differ from the trim.
  Size trim{6, 9};
  // The third value is the inside margin and the fourth the outside. The text width is therefore 6
  // - 0.75 - 0.6 = 4.65 in, which the picture tests rely on.
  PageMargins margins{0.8, 0.8, 0.75, 0.6};
  std::vector<PageFacts> pages;
  InteriorData data;

  // The id must name an existing profile, as the lookup result is dereferenced unchecked.
  Book(std::string_view profile_id, std::uint32_t n, double w = 6, double h = 9)
      : profile(*find_profile(profile_id)), pages(n, PageFacts{w, h, false}) {
    data.words = 1000;
  }
  LayoutSummary run() const {
    // The last two numbers are the passes and the layout time in milliseconds, which the summary
    // test expects back as 2 and 40.
    return interior_checks({profile, settings, trim, margins, pages, data, 2, 40});
  }
};

// A copy, so that it outlives the summary it came from.
std::optional<CheckItem> find(const LayoutSummary& s, std::string_view id) {
  for (const CheckItem& c : s.checks)
    if (c.id == id) return c;
  return std::nullopt;
}

std::vector<std::string> ids(const LayoutSummary& s) {
  std::vector<std::string> out;
  for (const CheckItem& c : s.checks) out.push_back(c.id);
  return out;
}

class InteriorChecks : public ::testing::Test {
 protected:
  // The interface language outlives a test, and gtest runs TearDown even after a failed ASSERT, so
  // the next test starts in English again.
  void TearDown() override { set_ui_language("en"); }
};

TEST(FormatInches, ThreeDecimalsCorrectlyRoundedTrailingZerosDropped) {
  // 0.0625 and 0.1875 are exact in binary and lie halfway between two thousandths; both go to the
  // even one, 0.062 and 0.188. 0.0004 rounds to 0.000 and loses its zeros and point, leaving "0
  // in".
  const std::pair<double, const char*> cases[] = {
      {0.875, "0.875 in"}, {0.5, "0.5 in"},       {6, "6 in"},          {9.25, "9.25 in"},
      {0, "0 in"},         {0.125, "0.125 in"},   {0.625, "0.625 in"},  {8.5, "8.5 in"},
      {11, "11 in"},       {0.0625, "0.062 in"},  {6.1249, "6.125 in"}, {0.0004, "0 in"},
      {0.1875, "0.188 in"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(format_inches(value), text) << value;
}

TEST_F(InteriorChecks, PageSizeAllowsFiveThousandthsWithBleedAndCountsWrongPages) {
  // With bleed the expected page is 6 + 0.125 wide, for the outside edge alone, and 9 + 2 × 0.125
  // high. The pages are 0.001 in narrower than that and still pass, and the text gives the
  // expected size, not the measured one.
  Book book("kdp-paperback", 212, 6.124, 9.25);
  book.settings.bleed = true;
  const std::optional<CheckItem> ok = find(book.run(), "page-size");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->level, "ok");
  EXPECT_EQ(ok->detail,
            "All 212 pages are exactly 6.125 in \u00d7 9.25 in: the 6 in \u00d7 9 in trim plus "
            "0.125 in of bleed on the top, bottom and outside edges.");

  // 6.13 in lies exactly 0.005 in off, which is not more than the tolerance.
  book.pages[3].w = 6.131;
  // This page is 6.131 - 6.125 = 0.006 in off, past the tolerance, while the other 211 stay 0.001
  // in off, so one page is counted.
  const std::optional<CheckItem> wrong = find(book.run(), "page-size");
  EXPECT_EQ(wrong->level, "error");
  EXPECT_EQ(wrong->detail, "1 pages are not 6.125 in \u00d7 9.25 in.");

  Book plain("kdp-paperback", 212);
  EXPECT_EQ(find(plain.run(), "page-size")->detail, "All 212 pages are exactly 6 in \u00d7 9 in.");
}

TEST_F(InteriorChecks, EmptyChaptersNameThreeAndCountTheRest) {
  Book book("kdp-paperback", 200);
  book.data.empty_units = {"A", "B", "C", "D"};
  EXPECT_EQ(find(book.run(), "empty-chapters")->detail,
            "A, B, C and 1 more have no text, so they print as a title on an otherwise blank "
            "page.");
  // Exactly three names fill the list, so no "and 0 more" is added.
  book.data.empty_units = {"A", "B", "C"};
  EXPECT_EQ(find(book.run(), "empty-chapters")->detail,
            "A, B, C have no text, so they print as a title on an otherwise blank page.");
  // One name changes only the verb to "has"; the rest of the sentence keeps its plural.
  book.data.empty_units = {"Interlude"};
  EXPECT_EQ(find(book.run(), "empty-chapters")->detail,
            "Interlude has no text, so they print as a title on an otherwise blank page.");
  set_ui_language("es");
  EXPECT_EQ(find(book.run(), "empty-chapters")->detail,
            "Interlude no tiene texto, así que se imprimen como un título en una página, por lo "
            "demás, en blanco.");
}

TEST_F(InteriorChecks, CustomProfileChecksNoPrinterRules) {
  // Three pages would be too few for KDP, whose minimum is 24, so the missing page-count item
  // shows that no limit is applied here.
  Book book("custom", 3);
  const LayoutSummary s = book.run();
  EXPECT_EQ(s.margin_note,
            "These are the margins you chose. No printer rules are checked for a custom size.");
  for (const char* id : {"margins", "page-count", "near-boundary", "pdf-standard", "even-pages"})
    EXPECT_FALSE(find(s, id)) << id;
}

TEST_F(InteriorChecks, MarginNoteNamesTheBandOrTheBindingForOpenEndedBands) {
  // 160 pages fall in the 151–300 band: 0.5 in required plus 0.25 in added gives the 0.75 in
  // margin.
  Book kdp("kdp-paperback", 160);
  kdp.margins.inside = 0.75;
  EXPECT_EQ(kdp.run().margin_note,
            "The inside margin is 0.75 in. Amazon KDP paperback asks for at least 0.5 in for "
            "books of 151\u2013300 pages, and we add 0.25 in so words don't disappear into the "
            "binding.");
  // The same 0.75 in is split differently here, 0.625 + 0.125. The band has no upper page limit to
  // quote, so the note speaks of the binding instead of a page range.
  Book ingram("ingramspark-paperback", 160);
  ingram.margins.inside = 0.75;
  EXPECT_EQ(ingram.run().margin_note,
            "The inside margin is 0.75 in. IngramSpark paperback asks for at least 0.625 in next "
            "to the binding, and we add 0.125 in so words don't disappear into it.");
}

TEST_F(InteriorChecks, MarginsListEveryShortSideAndToleratePrecision) {
  Book ingram("ingramspark-paperback", 200);
  // Inside and outside are both short and share one detail, joined by a semicolon. Top and bottom,
  // at 0.8 in, are long enough and are not listed.
  ingram.margins = {0.8, 0.8, 0.5, 0.25};
  const std::optional<CheckItem> bad = find(ingram.run(), "margins");
  EXPECT_EQ(bad->level, "error");
  EXPECT_EQ(bad->title, "Margins are too small for IngramSpark paperback");
  EXPECT_EQ(bad->detail, "inside 0.5 in (needs 0.625 in); outside 0.25 in (needs 0.5 in)");

  Book kdp("kdp-paperback", 100);  // required inside 0.375, minimums 0.25
  // The top margin is short by 1e-10 in, the size of a floating-point error, and must still pass
  // and print as 0.25 in.
  kdp.margins = {0.25 - 1e-10, 0.25, 0.375, 0.25};
  const std::optional<CheckItem> ok = find(kdp.run(), "margins");
  EXPECT_EQ(ok->level, "ok");
  EXPECT_EQ(ok->detail, "Inside 0.375 in, outside 0.25 in, top 0.25 in, bottom 0.25 in.");
}

TEST_F(InteriorChecks, PageCountNearBoundaryAndEvenPages) {
  // The rows sit on both sides of each limit. 148 pages is 3 below the step at 151 and gets the
  // near-boundary item; 147 is 4 below and does not. 23 and 829 lie just outside KDP's range of 24
  // to 828. An odd count brings even-pages on the IngramSpark profile (201) but not on KDP (147).
  struct Case {
    std::string_view profile;
    std::uint32_t pages;
    std::string_view count_level;  // "" when no page-count item
    std::string_view near;         // the detail's start, "" when none
    bool even;
  } cases[] = {
      {"kdp-paperback", 23, "error", "", false},
      {"kdp-paperback", 147, "ok", "", false},
      {"kdp-paperback", 148, "ok", "At 151 pages the inside margin steps up. 148 pages is only 3 away", false},
      {"kdp-paperback", 150, "ok", "At 151 pages the inside margin steps up. 150 pages is only 1 away", false},
      {"kdp-paperback", 826, "ok", "At 829 pages the inside margin steps up. 826 pages is only 3 away", false},
      {"kdp-paperback", 827, "ok", "At 829 pages", false},
      {"kdp-paperback", 829, "error", "", false},
      {"ingramspark-paperback", 201, "", "", true},
      {"ingramspark-paperback", 200, "", "", false},
  };
  for (const Case& c : cases) {
    Book book(c.profile, c.pages);
    const LayoutSummary s = book.run();
    const std::optional<CheckItem> count = find(s, "page-count");
    // An empty level means the item must be absent, not that its level is empty.
    if (c.count_level.empty()) {
      EXPECT_FALSE(count) << c.pages;
    } else {
      ASSERT_TRUE(count) << c.pages;
      EXPECT_EQ(count->level, c.count_level) << c.pages;
    }
    const std::optional<CheckItem> near = find(s, "near-boundary");
    if (c.near.empty())
      EXPECT_FALSE(near) << c.pages;
    else
      EXPECT_TRUE(near && near->detail.starts_with(c.near)) << c.pages;
    EXPECT_EQ(find(s, "even-pages").has_value(), c.even) << c.profile << c.pages;
  }
  // One page under the minimum and one over the maximum each get their own sentence; only the
  // second suggests how to shorten the book.
  EXPECT_EQ(find(Book("kdp-paperback", 23).run(), "page-count")->detail,
            "Amazon KDP paperback needs at least 24 pages and this book has 23.");
  EXPECT_EQ(find(Book("kdp-paperback", 829).run(), "page-count")->detail,
            "Amazon KDP paperback allows at most 828 pages and this book has 829. A smaller font "
            "or a bigger page size would help.");
}

TEST_F(InteriorChecks, PdfNoteHasItsFixedSpanishForm) {
  Book ingram("ingramspark-paperback", 200);
  // In English the detail is the profile's own note, word for word.
  EXPECT_EQ(find(ingram.run(), "pdf-standard")->detail, *ingram.profile.pdf.note);
  // A region tag such as es-MX selects Spanish as well.
  set_ui_language("es-MX");
  EXPECT_EQ(find(ingram.run(), "pdf-standard")->detail,
            "IngramSpark prefiere PDF/X-1a o PDF/X-3. Larkwell Studio crea un PDF estándar con "
            "todas las fuentes incrustadas, que no es PDF/X.");
  // The language is still Spanish here. A note other than the known one has no translation and is
  // shown as it stands.
  ingram.profile.pdf.note = "Some other note";
  EXPECT_EQ(find(ingram.run(), "pdf-standard")->detail, "Some other note");
}

TEST_F(InteriorChecks, PictureResolutionAtThePrintedWidth) {
  Book book("kdp-paperback", 200);
  // After the name come the width and height in pixels; the first flag marks a missing file, the
  // second a full-page picture. The height of 0 does not keep this one from being counted, as its
  // width is known.
  book.data.pictures = {{"a", 3000, 0, 100, false, false}};
  EXPECT_EQ(find(book.run(), "pictures-dpi")->detail,
            "All 1 picture is at least 300 dots per inch.");  // 3000 px on 4.65 in

  // 900 px over 4.65 in is 193.5, which the text rounds to 194.
  book.data.pictures.push_back({"b", 900, 0, 100, false, false});   // about 193.5 dpi
  book.data.pictures.push_back({"c", 0, 0, 100, false, false});     // no size: not counted
  book.data.pictures.push_back({"d", 100, 100, 100, true, false});  // missing: not counted
  // Only "a" and "b" are counted, hence "1 of 2"; "d" is reported by pictures-missing instead.
  const std::optional<CheckItem> low = find(book.run(), "pictures-dpi");
  EXPECT_EQ(low->level, "warning");
  EXPECT_EQ(low->detail,
            "1 of 2 pictures are below 300 dots per inch at the size it is printed (the lowest is "
            "about 194). That can look soft or blocky on paper. A larger original, or a smaller "
            "size on the page, would help.");
  EXPECT_EQ(find(book.run(), "pictures-missing")->detail,
            "1 picture was left out because the file is missing from the book's pictures. Put "
            "the picture back in the chapter.");

  // A tall picture is limited to 80% of the text height: 7.4 × 0.8 × 1/4 = 1.48 in.
  book.data.pictures = {{"tall", 400, 1600, 100, false, false}};
  // 400 px over 1.48 in is about 270. Over the full 4.65 in it would be about 86, so this number
  // shows that the height limit was applied.
  EXPECT_EQ(find(book.run(), "pictures-dpi")->detail, "1 of 1 picture is below 300 dots per inch at the size it is printed (the lowest is about 270). That can look soft or blocky on paper. A larger original, or a smaller size on the page, would help.");

  // With no picture of known size there is nothing to measure, and the item is left out instead of
  // reporting zero.
  book.data.pictures = {{"none", 0, 0, 100, false, false}};
  EXPECT_FALSE(find(book.run(), "pictures-dpi"));
}

TEST_F(InteriorChecks, FullPagePicturesAndBleed) {
  Book book("kdp-paperback", 200);
  book.data.pictures = {{"a", 100, 100, 100, false, true}};
  // A full-page picture yields one of two ids: fill-no-bleed while bleed is off, fill-bleed once
  // it is on.
  EXPECT_EQ(find(book.run(), "fill-no-bleed")->level, "warning");
  book.settings.bleed = true;
  EXPECT_EQ(find(book.run(), "fill-bleed")->detail, "1 picture is printed with 0.125 in of bleed.");
  // When the profile has no bleed size, the id stays fill-no-bleed but the level drops from
  // warning to info, and the text says why.
  book.profile.interior_bleed_in.reset();
  book.settings.bleed = false;
  const std::optional<CheckItem> info = find(book.run(), "fill-no-bleed");
  EXPECT_EQ(info->level, "info");
  EXPECT_TRUE(info->detail.find("but Amazon KDP paperback gives no bleed size") != std::string::npos);
}

TEST_F(InteriorChecks, BlankPagesInfoOrWarningByPattern) {
  // Single blank pages inside the book are only info. Two in a row, or a blank last page, turn the
  // item into a warning; with {4, 5, 200} both hold and the pair is named first. The detail lists
  // at most eight page numbers: of the eleven blanks, 2 to 16 are shown and then "...".
  struct Case {
    std::vector<std::uint32_t> blank;
    std::uint32_t pages;
    std::string_view level, title, detail;
  } cases[] = {
      {{4, 12}, 200, "info", "2 blank pages",
       "Pages 4, 12. A chapter that starts on a right-hand page leaves the page before it blank. "
       "That is normal in a printed book."},
      {{7}, 200, "info", "1 blank page", ""},
      {{4, 5}, 200, "warning", "Blank pages you may not expect",
       "Blank pages: 4, 5. Two blank pages in a row usually mean a front page and a chapter both "
       "start on a right-hand page. Check those pages in the preview."},
      {{200}, 200, "warning", "", "Blank pages: 200. The last page is blank. Check those pages in the preview."},
      {{4, 5, 200}, 200, "warning", "", "Blank pages: 4, 5, 200. Two blank pages in a row"},
      {{2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22}, 200, "info", "11 blank pages",
       "Pages 2, 4, 6, 8, 10, 12, 14, 16, .... A chapter"},
  };
  for (const Case& c : cases) {
    Book book("kdp-paperback", c.pages);
    // The cases use printed page numbers, which start at 1, while the vector starts at 0.
    for (std::uint32_t p : c.blank) book.pages[p - 1].blank = true;
    const std::optional<CheckItem> item = find(book.run(), "blank-pages");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->level, c.level);
    // An empty title is not compared. An empty detail needs no such test, since every string
    // starts with the empty one.
    if (!c.title.empty()) {
      EXPECT_EQ(item->title, c.title);
    }
    EXPECT_TRUE(item->detail.starts_with(c.detail)) << item->detail;
  }
  EXPECT_FALSE(find(Book("kdp-paperback", 20).run(), "blank-pages"));
}

TEST_F(InteriorChecks, OrderOfItemsAndTheTypographicHints) {
  // 201 pages is odd and brings even-pages; each change below adds items of its own. The ids are
  // compared as a whole list, so their order is part of the check.
  Book book("ingramspark-paperback", 201);
  book.data.contents_entries = 1;
  book.settings.keep_lines = false;
  book.settings.chapter_opener = "numeral";
  // The opener hint needs both settings: a numeral opener and chapter numbers turned off.
  book.settings.chapter_numbers = false;
  book.settings.scene_break = "space";
  book.profile.source.verified = false;
  EXPECT_EQ(ids(book.run()),
            (std::vector<std::string>{"page-size", "fonts", "contents", "margins", "pdf-standard", "even-pages", "unverified", "keep-lines",
                                      "opener-needs-numbers", "scene-space"}));
  EXPECT_EQ(find(book.run(), "contents")->detail,
            "It lists 1 page with the page each one starts on. The numbers are read from the "
            "finished pages, so they are always right.");

  Book quiet("kdp-paperback", 200);  // keep lines on, classic opener, ornament breaks
  // With nothing to remark on, these four remain. Compared with the list above, page-count belongs
  // to KDP and pdf-standard to IngramSpark.
  EXPECT_EQ(ids(quiet.run()),
            (std::vector<std::string>{"page-size", "fonts", "margins", "page-count"}));
}

TEST_F(InteriorChecks, SpanishChangesTextsNeverIdsLevelsOrNumbers) {
  // Chosen to raise many items at once: 149 pages is 2 below the step at 151, the inside margin of
  // 0.3 in is under the required 0.375 in, and the last page is blank.
  Book book("kdp-paperback", 149);
  book.margins = {0.8, 0.8, 0.3, 0.6};
  book.pages[148].blank = true;
  const LayoutSummary en = book.run();
  // Upper case is accepted too. The English summary was made before the switch and keeps its
  // texts.
  set_ui_language("ES");
  const LayoutSummary es = book.run();
  // Must stop the test on a mismatch, because the loop indexes both lists by the length of the
  // English one.
  ASSERT_EQ(ids(en), ids(es));
  for (std::size_t i = 0; i < en.checks.size(); ++i) {
    EXPECT_EQ(en.checks[i].level, es.checks[i].level);
    EXPECT_NE(en.checks[i].title, es.checks[i].title) << en.checks[i].id;
  }
  // Numbers keep the decimal point and the "in" unit in Spanish; only the words around them
  // change.
  EXPECT_EQ(find(es, "margins")->detail, "interior 0.3 in (necesita 0.375 in)");
  EXPECT_EQ(find(es, "margins")->title, "Los márgenes son demasiado pequeños para Amazon KDP (tapa blanda)");
  EXPECT_EQ(es.margin_note,
            "El margen interior es de 0.3 in. Amazon KDP (tapa blanda) pide al menos 0.375 in "
            "para libros de 24\u2013150 páginas, y agregamos 0.25 in para que las palabras no se "
            "pierdan en el encuadernado.");
}

TEST_F(InteriorChecks, SummaryCarriesTheInputsAndTheProfileSource) {
  Book book("kdp-paperback", 200);
  const LayoutSummary s = book.run();
  EXPECT_EQ(s.profile_id, "kdp-paperback");
  EXPECT_EQ(s.profile_name, "Amazon KDP paperback");
  EXPECT_EQ(s.pages, 200u);
  EXPECT_EQ(s.words, 1000u);
  EXPECT_EQ(s.passes, 2u);
  EXPECT_EQ(s.layout_ms, 40u);
  EXPECT_EQ(s.margins, book.margins);
  // Compared with the profile instead of a literal, so an updated source entry does not break this
  // test.
  EXPECT_EQ(s.source_url, book.profile.source.url);
  EXPECT_EQ(s.checked_on, book.profile.source.checked_on);
}

}  // namespace
}  // namespace lw::layout
