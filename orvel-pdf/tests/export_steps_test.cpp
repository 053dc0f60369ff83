/*
 * Runs the steps of the export one at a time on small documents made by hand, and then the whole
 * export on blank pages. The page selection comes first: it maps each document page to its place
 * in the output, and the outline and the named destinations look their pages up in that map.
 * Labels, page boxes, dates and metadata are checked as plain values, the complete PDF through
 * outside tools. The last test covers input that the export must refuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orvel-pdf/document.h"
#include "orvel-pdf/document_to_pdf.h"
#include "orvel-pdf/export_steps.h"
#include "orvel-utils/version.h"
#include "pdf_tools.h"
#include "units.h"

namespace orvel::pdf {
namespace {

using testing::kPt;
using testing::kMm;

// Sizes are given in points and stored in the document's own length unit, hence the factor.
ExportPage sized_page(double w_pt, double h_pt) {
  ExportPage p;
  p.width = w_pt * kPt;
  p.height = h_pt * kPt;
  return p;
}

// Builds a numbering with a single piece, a prefix followed by the counting symbol, and an
// optional suffix after it.
PageNumbering pattern(std::string prefix, char32_t counting, std::string suffix = "") {
  PageNumbering n;
  n.pieces.push_back({std::move(prefix), counting});
  n.suffix = std::move(suffix);
  return n;
}

// Fill in the pages, headings and page ranges before calling map(), because the index map is built
// from them at that moment. The context then points at the members of this object, so it must not
// be copied or moved afterwards.
struct Fixture {
  ExportDocument doc;
  PdfExportOptions options;
  ExportContext ctx;
  void map() {
    ctx.document = &doc;
    ctx.options = &options;
    build_page_index_map(ctx);
  }
};

TEST(PageSelection, RangesMapPagesAndCountTheRest) {
  // Ranges count from 1, include both ends and may be open at either; the map counts from 0 and
  // has no value for a page left out. For pages 2 to 3 of five, page 2 becomes 0, page 3 becomes 1
  // and three are skipped. A reversed range such as 4 to 2 selects nothing, and a page named by
  // two ranges is exported once.
  struct Case {
    std::optional<std::vector<ExportPageRange>> ranges;
    std::vector<std::optional<std::uint32_t>> map;
    std::size_t skipped;
  } cases[] = {
      {std::nullopt, {0, 1, 2, 3, 4}, 0},
      {std::vector<ExportPageRange>{{2, 3}}, {std::nullopt, 0, 1, std::nullopt, std::nullopt}, 3},
      {std::vector<ExportPageRange>{{4, 2}}, {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, 5},
      {std::vector<ExportPageRange>{{1, 1}, {1, 2}}, {0, 1, std::nullopt, std::nullopt, std::nullopt}, 3},
      {std::vector<ExportPageRange>{{std::nullopt, 1}, {5, std::nullopt}}, {0, std::nullopt, std::nullopt, std::nullopt, 1}, 3},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.doc.pages.assign(5, sized_page(100, 100));
    f.options.page_ranges = c.ranges;
    f.map();
    EXPECT_EQ(f.ctx.page_index_map, c.map);
    EXPECT_EQ(f.ctx.skipped_pages, c.skipped);
  }
}

TEST(PageLabels, FromNumberingAndSelection) {
  // Here number is the page's own count, index its position in the document from 0, and skipped
  // how many pages the selection left out.
  auto label = [](std::optional<PageNumbering> n, std::uint64_t number, std::size_t index, std::size_t skipped) {
    ExportPage p;
    p.numbering = std::move(n);
    p.number = number;
    return page_label_for(p, index, skipped);
  };
  using L = PageLabel;
  // Unnumbered: a decimal label of the document position only when pages were left out.
  EXPECT_EQ(label(std::nullopt, 2, 1, 1), (L{LabelStyle::Decimal, std::nullopt, 2}));
  // Pages 2 and 3 of five exported: labelled by their place in the document.
  EXPECT_EQ(label(std::nullopt, 1, 2, 3), (L{LabelStyle::Decimal, std::nullopt, 3}));
  // Nothing was left out, so a reader's own count is already right and no label is needed.
  EXPECT_EQ(label(std::nullopt, 2, 1, 0), std::nullopt);
  PageNumbering fn;
  // A numbering given as a function gets no label, as there is no pattern to translate.
  fn.is_function = true;
  EXPECT_EQ(label(fn, 3, 2, 0), std::nullopt);
  EXPECT_EQ(label(pattern("", U'i'), 4, 3, 0), (L{LabelStyle::LowerRoman, std::nullopt, 4}));
  EXPECT_EQ(label(pattern("", U'I'), 4, 3, 0), (L{LabelStyle::UpperRoman, std::nullopt, 4}));
  EXPECT_EQ(label(pattern("Chapter ", U'1'), 1, 0, 0), (L{LabelStyle::Decimal, "Chapter ", 1}));
  EXPECT_EQ(label(pattern("", U'a'), 26, 0, 0), (L{LabelStyle::LowerAlpha, std::nullopt, 26}));
  // Letters run as a label style up to 26, which is z. From 27 on the finished text goes into the
  // prefix, with neither style nor number.
  EXPECT_EQ(label(pattern("", U'a'), 27, 0, 0), (L{std::nullopt, "aa", std::nullopt}));
  // A PDF page label has a prefix but no place for a suffix, so the whole "4." becomes fixed text.
  EXPECT_EQ(label(pattern("", U'1', "."), 4, 3, 0), (L{std::nullopt, "4.", std::nullopt}));
  // 2 to the power of 33 does not fit in 32 bits: the style is kept and the number left out.
  EXPECT_EQ(label(pattern("", U'1'), 1ull << 33, 0, 0), (L{LabelStyle::Decimal, std::nullopt, std::nullopt}));
  // A counting symbol no label style or text can show.
  EXPECT_EQ(label(pattern("", U'*', "."), 4, 3, 0), std::nullopt);
}

TEST(PageBoxes, MinimumSizeBleedAndTrim) {
  // An empty page is raised to 3 points on each side, and without bleed there is no trim box.
  PageBoxes tiny = page_boxes_for(sized_page(0, 0));
  EXPECT_EQ(tiny.width, 3.0f);
  EXPECT_EQ(tiny.height, 3.0f);
  EXPECT_FALSE(tiny.trim);

  ExportPage p;
  p.width = 100 * kMm;
  p.height = 150 * kMm;
  // The bleed is added on both sides, 100 + 3 + 3 = 106 mm wide, and the trim box marks the page
  // proper inside it, from 3 to 103 mm.
  p.bleed_left = p.bleed_top = p.bleed_right = p.bleed_bottom = 3 * kMm;
  PageBoxes b = page_boxes_for(p);
  const float mm = 72.0f / 25.4f;
  EXPECT_NEAR(b.width, 106 * mm, 1e-3);
  EXPECT_NEAR(b.height, 156 * mm, 1e-3);
  ASSERT_TRUE(b.trim);
  EXPECT_NEAR(b.trim->x0, 3 * mm, 1e-3);
  EXPECT_NEAR(b.trim->y0, 3 * mm, 1e-3);
  EXPECT_NEAR(b.trim->x1, 103 * mm, 1e-3);
  EXPECT_NEAR(b.trim->y1, 153 * mm, 1e-3);

  // 1e39 is beyond the largest float, about 3.4e38. The width comes out infinite and is passed on
  // as it is, whereas a width that is not a number falls back to the minimum of 3.
  ExportPage huge = sized_page(1e39, 10);
  EXPECT_TRUE(std::isinf(page_boxes_for(huge).width));
  ExportPage nan = sized_page(std::numeric_limits<double>::quiet_NaN(), 10);
  EXPECT_EQ(page_boxes_for(nan).width, 3.0f);
}

TEST(PdfDateFromDatetime, SourcesAndLimits) {
  DocumentInfo info;
  PdfExportOptions options;
  // An automatic date is taken from the timestamp in the options; none is set yet, so there is no
  // date.
  info.date_kind = DocumentInfo::AutoDate;
  EXPECT_FALSE(pdf_date_from_datetime(info, options));

  // Both parts of the offset are out of range on purpose: -30 hours is held at -23 and 75 minutes
  // at 59.
  options.timestamp = PdfTimestamp{library::Datetime::make_datetime(2024, 2, 29, 13, 5, 6), PdfTimestamp::Offset, -30, 75};
  auto d = pdf_date_from_datetime(info, options);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->year, 2024);
  EXPECT_EQ(d->month, 2);
  EXPECT_EQ(d->day, 29);
  EXPECT_EQ(d->hour, 13);
  EXPECT_EQ(d->utc_hours, -23);
  EXPECT_EQ(d->utc_minutes, 59);

  options.timestamp->zone = PdfTimestamp::Utc;
  EXPECT_EQ(pdf_date_from_datetime(info, options)->utc_hours, 0);
  // UTC gives an offset of 0 hours, an unspecified zone gives no offset at all; the two must stay
  // distinct.
  options.timestamp->zone = PdfTimestamp::Unspecified;
  EXPECT_FALSE(pdf_date_from_datetime(info, options)->utc_hours);

  info.date_kind = DocumentInfo::GivenDate;
  // A year above 9999 is held at 9999, the most that four digits can show. A date without a time
  // leaves the hour unset.
  info.date = library::Datetime::make_date(12000, 12, 31);
  d = pdf_date_from_datetime(info, options);
  EXPECT_EQ(d->year, 9999);
  EXPECT_FALSE(d->hour);
  EXPECT_FALSE(d->utc_hours);  // a given date has no zone
  // A time alone has no year and cannot make a date; a negative year is dropped as well, not
  // raised to 0.
  info.date = library::Datetime::make_time(1, 2, 3);
  EXPECT_FALSE(pdf_date_from_datetime(info, options));
  info.date = library::Datetime::make_date(-5, 1, 1);
  EXPECT_FALSE(pdf_date_from_datetime(info, options));
  // The timestamp is still set in the options, but asking for no date wins over it.
  info.date_kind = DocumentInfo::NoDate;
  EXPECT_FALSE(pdf_date_from_datetime(info, options));
}

TEST(PdfMetadata, CreatorLanguageAndDirection) {
  Fixture f;
  f.map();
  f.options.creator = {Creator::None, ""};
  EXPECT_FALSE(build_pdf_metadata(f.ctx, std::nullopt, std::nullopt).creator);
  f.options.creator = {Creator::Auto, ""};
  EXPECT_EQ(build_pdf_metadata(f.ctx, std::nullopt, std::nullopt).creator,
            "Orvel " + std::string(utils::engine_version().text));
  f.options.creator = {Creator::Text, "Larkwell Studio"};
  EXPECT_EQ(build_pdf_metadata(f.ctx, std::nullopt, std::nullopt).creator, "Larkwell Studio");

  // With no language given, English is the fallback.
  Metadata none = build_pdf_metadata(f.ctx, std::nullopt, std::nullopt);
  EXPECT_EQ(none.language, "en");
  EXPECT_FALSE(none.right_to_left);
  // Language and region are joined by a hyphen. The direction follows the code "he"; the
  // three-letter "heb" below does not count as right to left.
  Metadata he = build_pdf_metadata(f.ctx, std::string("he"), std::string("IL"));
  EXPECT_EQ(he.language, "he-IL");
  EXPECT_TRUE(he.right_to_left);
  EXPECT_FALSE(build_pdf_metadata(f.ctx, std::string("heb"), std::nullopt).right_to_left);
}

// The counter is static, so each heading in the test program gets a location of its own; named
// destinations are keyed by it. Pages count from 1 and y is measured in points from the top.
ExportHeading export_heading(std::uint64_t level, std::uint64_t page = 1, double y_pt = 100, std::string text = "H") {
  ExportHeading h;
  static std::uint64_t next = 1;
  h.location = utils::Hash128{next++, 0};
  h.level = level;
  h.body_text = std::move(text);
  h.position = PagedPosition{page, 0, y_pt * kPt};
  return h;
}

// The outline is a flat list in which nesting is only a depth per entry; two spaces for each level
// make it readable as a tree.
std::string outline_shape(const std::vector<OutlineEntry>& items) {
  std::string out;
  for (const auto& e : items) out += std::string(e.depth * 2, ' ') + e.title + "\n";
  return out;
}

TEST(Outline, NestingByLevelAndSkippedLevels) {
  // A title is the level followed by a letter for the position, so 3c is the third heading, at
  // level 3. A skipped level adds no empty step: level 3 right after level 1 has depth 1. Headings
  // not bookmarked are left out but still count for nesting: in the fourth row the hidden level 1
  // heading closes 1a, so 3d stands at the top and not below 1a.
  struct Case {
    std::vector<std::pair<std::uint64_t, bool>> levels;  // level, bookmarked
    const char* shape;
  } cases[] = {
      {{{1, true}, {2, true}, {3, true}, {2, true}, {1, true}}, "1a\n  2b\n    3c\n  2d\n1e\n"},
      {{{1, true}, {3, true}}, "1a\n  3b\n"},
      {{{1, true}, {2, false}, {3, true}}, "1a\n  3c\n"},
      {{{1, true}, {2, false}, {1, false}, {3, true}}, "1a\n3d\n"},
      {{{3, true}, {2, true}, {1, true}}, "3a\n2b\n1c\n"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.doc.pages.assign(1, sized_page(100, 100));
    char name = 'a';
    for (auto [level, bookmarked] : c.levels) {
      ExportHeading h = export_heading(level, 1, 100, std::to_string(level) + name++);
      h.bookmarked = bookmarked;
      f.doc.headings.push_back(h);
    }
    f.map();
    EXPECT_EQ(outline_shape(build_outline(f.ctx)), c.shape);
  }
}

TEST(Outline, BookmarkedOutlinedRangesTitlesAndPositions) {
  Fixture f;
  f.doc.pages.assign(3, sized_page(100, 100));
  ExportHeading outlined_off = export_heading(1, 1, 50, "off");
  outlined_off.outlined = false;
  ExportHeading forced = export_heading(1, 1, 50, "forced");
  // Not outlined, yet explicitly bookmarked: the bookmark setting decides, so this one is listed
  // and the one above is not.
  forced.outlined = false;
  forced.bookmarked = true;
  ExportHeading numbered = export_heading(1, 3, 4, "Methods");
  numbered.number_text = "2.1";
  ExportHeading off_range = export_heading(1, 2, 50, "page two");
  ExportHeading child_of_off = export_heading(2, 2, 60, "child on page two");
  ExportHeading unplaced = export_heading(1, 1, 0, "unplaced");
  // A heading without a position keeps its entry and points to the first exported page.
  unplaced.position.reset();
  f.doc.headings = {outlined_off, forced, off_range, child_of_off, numbered, unplaced};
  f.options.page_ranges = std::vector<ExportPageRange>{{1, 1}, {3, 3}};
  f.map();
  auto items = build_outline(f.ctx);
  EXPECT_EQ(outline_shape(items), "forced\n2.1 Methods\nunplaced\n");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].dest.page, 0u);
  // The target lies 10 points above the heading, 50 - 10 = 40, to leave some room over it.
  EXPECT_EQ(items[0].dest.y, 40.0f);
  EXPECT_EQ(items[1].dest.page, 1u);  // page 3 is the second exported page
  EXPECT_EQ(items[1].dest.y, 0.0f);   // 4 pt from the top: clamped
  EXPECT_EQ(items[2].dest.page, 0u);

  Fixture empty;
  empty.map();
  EXPECT_TRUE(build_outline(empty.ctx).empty());
}

// Each heading is one level below the previous, so the last of 100000 has depth 99999. One nested
// call per level could exhaust the stack, both in building the outline and in writing it.
TEST(Outline, RisingLevelsNestDeepWithoutRecursion) {
  Fixture f;
  f.doc.pages.assign(1, sized_page(100, 100));
  constexpr std::uint64_t kDepth = 100000;
  for (std::uint64_t i = 1; i <= kDepth; ++i) f.doc.headings.push_back(export_heading(i));
  f.map();
  auto items = build_outline(f.ctx);
  ASSERT_EQ(items.size(), kDepth);
  EXPECT_EQ(items.back().depth, kDepth - 1);
  // And the writer takes it.
  PdfDocument doc({});
  doc.start_page({100, 100, std::nullopt, std::nullopt});
  doc.finish_page();
  doc.set_outline(std::move(items));
  EXPECT_TRUE(doc.finish().ok());
}

TEST(NamedDestinations, FirstLabelWinsAndOffRangeHoldsItsName) {
  Fixture f;
  f.doc.pages.assign(3, sized_page(100, 100));
  // At 4 points from the top the target would be 4 - 10 = -6, which is held at 0.
  ExportHeading a = export_heading(1, 1, 4);
  a.label = "intro";
  ExportHeading again = export_heading(1, 1, 50);
  again.label = "intro";
  // This heading's page is not exported, but it was first to use the name. The later heading with
  // the same label on page 3 must not take it over, so neither gets a destination.
  ExportHeading off = export_heading(1, 2, 50);
  off.label = "methods";
  ExportHeading later = export_heading(1, 3, 50);
  later.label = "methods";
  ExportHeading plain = export_heading(1, 3, 50);
  f.doc.headings = {a, again, off, later, plain};
  f.options.page_ranges = std::vector<ExportPageRange>{{1, 1}, {3, 3}};
  f.map();
  PdfDocument doc({});
  register_named_destinations(f.ctx, doc);
  ASSERT_EQ(f.ctx.named_destinations.size(), 1u);
  // The lookup goes by the heading's location, not by the label.
  const NamedDestination& d = f.ctx.named_destinations.at(a.location);
  EXPECT_EQ(d.name, "intro");
  EXPECT_EQ(d.dest.y, 0.0f);
}

// The whole export over blank pages: boxes, labels, outline, destinations
// and metadata as a reader sees them.
TEST(DocumentToPdf, BlankPagesCarryEverythingDocumentWide) {
  ExportDocument doc;
  doc.pages.assign(5, sized_page(200, 300));
  // Page 2 becomes 200 + 10 + 10 = 220 by 320 points, with a trim box from 10 to 210 and 10 to
  // 310.
  doc.pages[1].bleed_left = doc.pages[1].bleed_top = doc.pages[1].bleed_right = doc.pages[1].bleed_bottom = 10 * kPt;
  doc.pages[2].numbering = pattern("", U'i');
  doc.pages[2].number = 3;
  ExportHeading h1 = export_heading(1, 2, 30, "Start");
  h1.label = "start";
  ExportHeading h2 = export_heading(2, 3, 40, "Sub");
  // The heading on page 5 is outside the exported range and must be missing from the outline. The
  // second heading has no label and therefore no named destination.
  doc.headings = {h1, h2, export_heading(1, 5, 20, "Far")};
  doc.info.title = "The Salt Road";
  doc.info.authors = {"M. Writer"};
  doc.info.lang = "de";
  doc.info.date_kind = DocumentInfo::GivenDate;
  doc.info.date = library::Datetime::make_date(2025, 3, 4);
  PdfExportOptions options;
  options.page_ranges = std::vector<ExportPageRange>{{2, 3}};
  options.creator = {Creator::Text, "Larkwell Studio"};

  auto bytes = document_to_pdf(doc, options, 1);
  ASSERT_TRUE(bytes.ok()) << library::join_messages(bytes.error());
  // Going from 1 to 8 in the last argument must not change a single byte of the output.
  auto parallel = document_to_pdf(doc, options, 8);
  ASSERT_TRUE(parallel.ok());
  EXPECT_EQ(*bytes, *parallel);

  std::string path = testing::write_test_pdf("export-blank.pdf", *bytes);
  auto check = testing::qpdf_check(path);
  EXPECT_EQ(check.status, 0) << check.output;
  // PDF measures y from the bottom: Sub, 40 points down a page 300 high, is targeted at 300 - (40
  // - 10) = 270. Page 0 has no numbering and is labelled 2, its place in the document, because
  // pages were left out. Title, author, creator and date must agree between the info and XMP
  // entries.
  EXPECT_EQ(testing::inspect_pdf(path),
            "page 0 media 0 0 220 320 trim 10 10 210 310 label '2'\n"
            "page 1 media 0 0 200 300 trim none label 'iii'\n"
            "outline 1 top-level\n"
            "- Start -> page 0 /XYZ 0 300\n"
            "  - Sub -> page 1 /XYZ 0 270\n"
            "dest start -> page 0 /XYZ 0 300\n"
            "info Title The Salt Road\n"
            "info Author M. Writer\n"
            "info Creator Larkwell Studio\n"
            "info CreationDate D:20250304\n"
            "lang de\n"
            "xmp dc:title The Salt Road\n"
            "xmp dc:creator M. Writer\n"
            "xmp dc:language de\n"
            "xmp xmp:CreatorTool Larkwell Studio\n"
            "xmp xmp:CreateDate 2025-03-04\n");
  auto boxes = testing::run_tool("pdfinfo -box -f 1 -l 1 '" + path + "'");
  EXPECT_NE(boxes.output.find("Page    1 TrimBox:      10.00    10.00   210.00   310.00"), std::string::npos)
      << boxes.output;
}

TEST(DocumentToPdf, Refusals) {
  ExportDocument doc;
  doc.pages.assign(2, sized_page(100, 100));
  PdfExportOptions options;
  options.tagged = true;
  // The range covers both pages, so nothing would be left out, and still it is refused: giving a
  // range at all conflicts with tagging.
  options.page_ranges = std::vector<ExportPageRange>{{1, std::nullopt}};
  auto r = document_to_pdf(doc, options);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(library::join_messages(r.error()), "cannot enable tagged PDF and export a page range");

  // Tagging that only follows from PDF/UA-1 does not conflict with ranges;
  // the export then fails on the missing title and tags instead.
  options.tagged = false;
  options.standards.ua1 = true;
  r = document_to_pdf(doc, options);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(library::join_messages(r.error()),
            "PDF/UA-1 error: missing document title\nPDF/UA-1 error: missing document tags");

  // Fresh options, so that the PDF/UA-1 errors from above do not come in again.
  PdfExportOptions plain;
  doc.pages[0].width = 1e45;
  r = document_to_pdf(doc, plain);
  ASSERT_FALSE(r.ok());
  // Only the start of the message is compared, since the position that follows changes whenever
  // the source does.
  EXPECT_EQ(r.error()[0].message.view().rfind("internal error: invalid page size (occurred at orvel-pdf/", 0), 0u)
      << r.error()[0].message.view();
  ASSERT_EQ(r.error()[0].hints.size(), 1u);
  EXPECT_EQ(r.error()[0].hints[0].text.view(), "please report this as a bug");
}

}  // namespace
}  // namespace orvel::pdf
