// A standard manuscript laid out through the engine and read back from its
// pages: the running head, the double spacing, the indents, the first page
// and the units as the template sets them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lw-json/json.h"
#include "lw-layout/build_book.h"
#include "lw-layout/pdf_bytes.h"
#include "page_items.h"

namespace lw::layout {
namespace {

using testing::items_of;
using testing::kPt;
using testing::page_items;
using Kind = orvel::library::FrameItem::Kind;

// The extra brace level around the text node makes "content" an array holding one object, not an
// object itself. A paragraph built here is thus a single text run.
nlohmann::json paragraph(const std::string& text) {
  return {{"type", "paragraph"}, {"content", {{{"type", "text"}, {"text", text}}}}};
}

nlohmann::json doc_of(std::vector<nlohmann::json> blocks) {
  return {{"type", "doc"}, {"content", std::move(blocks)}};
}

// words(3) gives "word word word" and words(0) an empty string. The space goes before each word
// but the first, so the word count equals n as long as the word itself has no space.
std::string words(std::size_t n, const std::string& word = "word") {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += (i ? " " : "") + word;
  return text;
}

// Flags left out become JSON null, so only a test that needs them has to pass them, as the part in
// FirstPageAndUnits does.
store::FlatUnit unit(std::string id, std::string kind, std::string title,
                     std::vector<nlohmann::json> blocks, nlohmann::json flags = nullptr) {
  return {std::move(id), std::move(kind), std::move(title), json::Held(std::move(flags)),
          json::Held(doc_of(std::move(blocks)))};
}

// Other tests read this title and author back in changed forms: the running head drops the title's
// article and keeps only the author's last name. Changing either value here changes those expected
// strings.
BookInput book_with(std::vector<store::FlatUnit> units, std::string author = "Ann Lee") {
  BookInput b;
  b.title = "The Salt Road";
  b.author = std::move(author);
  b.year = 2026;
  b.units = std::move(units);
  return b;
}

// The contact is one string split by newlines; the first-page test expects its three pieces on
// three separate lines of the page.
FormatSettings manuscript_settings() {
  FormatSettings s = default_settings();
  s.profile = "manuscript-vellor";
  s.contact = "Ann Lee\n1 Salt Road\nann@example.com";
  return s;
}

// The lines of a page as text: items on one baseline joined left to right,
// the lines from the top, each with its baseline and left edge in points.
struct Line {
  double y = 0;
  double x = 0;
  std::string text;
};

std::vector<Line> lines_of(const orvel::library::Page& page) {
  // Keys are baselines in hundredths of a point, so runs that differ only by rounding noise land
  // on one line: 256.8 pt becomes 25680. The map's order then gives the lines from top to bottom,
  // as y grows down the page.
  std::map<long, std::vector<std::pair<double, std::string>>> by_baseline;
  for (const testing::PlacedItem& t : items_of(page_items(page.frame), Kind::Text)) {
    const orvel::library::Point at = t.at(0, 0);
    by_baseline[std::lround(at.y / kPt * 100)].push_back({at.x / kPt, testing::text_of(t)});
  }
  std::vector<Line> out;
  for (auto& [y, runs] : by_baseline) {
    std::sort(runs.begin(), runs.end());
    Line line{y / 100.0, runs.front().first, ""};
    // No space is added between runs, so two items far apart on one baseline read as one string.
    // The expected contact and word count line relies on this.
    for (const auto& [x, text] : runs) line.text += text;
    out.push_back(std::move(line));
  }
  return out;
}

// The line above the top margin: the running head, or nothing.
std::string head_of(const orvel::library::Page& page) {
  // The top margin is one inch, 72 pt. If several baselines lie above it, the topmost line wins,
  // because lines_of sorts by y.
  for (const Line& l : lines_of(page))
    if (l.y < 72) return l.text;
  return "";
}

// Matches a whole joined line, not a part of one, so text that shares its baseline with another
// item is not found by itself.
std::optional<Line> find_line(const orvel::library::Page& page, const std::string& text) {
  for (const Line& l : lines_of(page))
    if (l.text == text) return l;
  return std::nullopt;
}

LaidOutBook laid_out(const BookInput& book, const FormatSettings& settings) {
  auto result = build_book(book, settings);
  // The error text is recorded before the check below, so the log says why the layout failed.
  if (!result) ADD_FAILURE() << result.error();
  support::expect(result.ok(), "the manuscript lays out");
  return std::move(*result);
}

// Pages count from 1 here but from 0 in the vector. The reference points into the book, so the
// book must outlive it.
const orvel::library::Page& page(const LaidOutBook& b, std::size_t n) {
  support::expect(n >= 1 && n <= b.document.page_count(), "the page exists");
  return (*b.document.pages)[n - 1];
}

// Two chapters make the engine treat the book as a novel with a title page and headings; a single
// chapter is set as a story. The 900 + 50 words also give the rounded count of 1,000 on page 1.
BookInput novel() {
  return book_with({unit("c1", "chapter", "Departure", {paragraph(words(900))}),
                    unit("c2", "chapter", "Arrival", {paragraph(words(50))})});
}

// The novel's title page is not counted, so its second page is numbered 1, while a story's text
// starts on page 1 and its second page is 2. A missing author removes the surname together with
// its separator, and a set short title replaces the one taken from the book's title.
TEST(ManuscriptPages, RunningHeadFromPageTwo) {
  struct Case {
    const char* name;
    BookInput book;
    std::string short_title;
    const char* page_2;
  } cases[] = {
      {"novel", novel(), "", "Lee / Salt Road / 1"},
      {"story", book_with({unit("c1", "chapter", "One", {paragraph(words(900))})}), "",
       "Lee / Salt Road / 2"},
      {"no surname", book_with(novel().units, ""), "Lord of the Rings", "Lord of the Rings / 1"},
  };
  for (const Case& c : cases) {
    FormatSettings settings = manuscript_settings();
    settings.short_title = c.short_title;
    const LaidOutBook b = laid_out(c.book, settings);
    ASSERT_GE(b.document.page_count(), 3u) << c.name;
    EXPECT_EQ(head_of(page(b, 1)), "") << c.name;
    EXPECT_EQ(head_of(page(b, 2)), c.page_2) << c.name;
  }
}

// An empty short title keeps both separators around it.
TEST(ManuscriptPages, EmptyShortTitleKeepsBothSeparators) {
  BookInput book = novel();
  book.title = "";
  const LaidOutBook b = laid_out(book, manuscript_settings());
  // Page 3 of a novel carries number 2. Unlike a missing surname, the empty title leaves its place
  // between the slashes.
  EXPECT_EQ(head_of(page(b, 3)), "Lee /  / 2");
}

TEST(ManuscriptPages, DoubleSpacedWithEveryFirstLineIndented) {
  // The one-word second chapter is there to make this a novel; with one chapter no title would be
  // printed and the text would not start on page 2.
  const LaidOutBook b =
      laid_out(book_with({unit("c1", "chapter", "One", {paragraph(words(200)), paragraph(words(200))}),
                          unit("c2", "chapter", "Two", {paragraph("x")})}),
               manuscript_settings());
  // Page 2 of a novel: the chapter's title, then its two paragraphs.
  const std::vector<Line> lines = lines_of(page(b, 2));
  std::vector<Line> body;
  for (const Line& l : lines)
    if (l.y > 72 && l.text.starts_with("word")) body.push_back(l);
  // Guards the reads of the first two entries below and leaves enough lines for the spacing check
  // to cross the paragraph break.
  ASSERT_GE(body.size(), 8u);
  // Each step is 24 pt, twice the 12 pt type size, also between the two paragraphs, so no extra
  // space separates them.
  for (std::size_t i = 1; i < body.size(); ++i)
    EXPECT_NEAR(body[i].y - body[i - 1].y, 24, 1e-6) << i;
  // The first paragraph after the title is indented too, then its lines run flush.
  EXPECT_NEAR(body[0].x, 72 + 36, 1e-6);
  EXPECT_NEAR(body[1].x, 72, 1e-6);
  // 108 is the 72 pt margin plus the 36 pt indent. Exactly two such lines means both paragraphs
  // start on this page and no other line is indented.
  std::size_t indented = 0;
  for (const Line& l : body) indented += std::fabs(l.x - 108) < 1e-6;
  EXPECT_EQ(indented, 2u);
}

TEST(ManuscriptPages, FirstPageAndUnits) {
  FormatSettings settings = manuscript_settings();
  settings.chapter_numbers = true;
  settings.end_marker = false;
  // One unit of each kind: the front and back texts carry the phrase "never print" so that the
  // loop over all pages can look for it.
  BookInput book = book_with({
      unit("f1", "front", "Foreword", {paragraph("Foreword words never print")}),
      unit("p1", "part", "Part One", {paragraph("The part's own words")},
           {{"header", false}, {"number", false}, {"numbered", false}}),
      unit("c1", "chapter", "Departure",
           {paragraph("Chapter text"),
            {{"type", "image"}, {"attrs", {{"src", "img-0000000000000001.png"}}}}}),
      unit("b1", "back", "Afterword", {paragraph("Afterword words never print")}),
  });
  // These bytes are no image, yet the layout has to succeed, and the loop below expects no image
  // item on a page.
  book.pictures["img-0000000000000001.png"] = "not really a picture";
  const LaidOutBook b = laid_out(book, settings);
  // Four words in the part and two in the chapter. Titles and the front and back texts add
  // nothing.
  EXPECT_EQ(b.summary.words, 6u);  // the part's and the chapter's words only
  ASSERT_EQ(b.document.page_count(), 3u);

  // Page 1: the title and byline below the first page's block.
  EXPECT_TRUE(find_line(page(b, 1), "The Salt Road"));
  EXPECT_TRUE(find_line(page(b, 1), "a novel by Ann Lee"));

  // The part page has no label; the chapter's title sits under its label a
  // third of the way down a new page.
  std::vector<Line> part;
  // Skips the running head, so the first entry is the first line of the page's own text; a printed
  // part label would take that place.
  for (const Line& l : lines_of(page(b, 2)))
    if (l.y > 72) part.push_back(l);
  ASSERT_FALSE(part.empty());
  EXPECT_EQ(part.front().text, "Part One");
  // One inch of margin, a block of 2.4 in and a 12 pt line: 72 + 172.8 + 12 = 256.8 pt.
  EXPECT_NEAR(part.front().y, 72 + 2.4 * 72 + 12, 1e-6);
  const std::optional<Line> label = find_line(page(b, 3), "Chapter 1");
  const std::optional<Line> title = find_line(page(b, 3), "Departure");
  ASSERT_TRUE(label && title);
  EXPECT_NEAR(label->y, 72 + 2.4 * 72 + 12, 1e-6);
  EXPECT_NEAR(title->y - label->y, 24, 1e-6);

  for (std::size_t n = 1; n <= 3; ++n) {
    const auto items = page_items(page(b, n).frame);
    EXPECT_TRUE(items_of(items, Kind::Image).empty()) << n;
    for (const Line& l : lines_of(page(b, n)))
      EXPECT_EQ(l.text.find("never print"), std::string::npos) << n;
  }
  EXPECT_FALSE(find_line(page(b, 3), "END"));

  // The label follows the language, while the end marker stays "END".
  settings.language = "es";
  settings.end_marker = true;
  const LaidOutBook spanish = laid_out(book, settings);
  EXPECT_TRUE(find_line(page(spanish, 3), "Cap\u00edtulo 1"));
  EXPECT_TRUE(find_line(page(spanish, 3), "END"));
}

// Contact lines at the top left, the rounded count on the first line at the
// right, the text's top edge at the capitals of the top margin.
TEST(ManuscriptPages, FirstPageHoldsContactAndWordCount) {
  const LaidOutBook b = laid_out(novel(), manuscript_settings());
  const std::vector<Line> first = lines_of(page(b, 1));
  ASSERT_GE(first.size(), 5u);
  EXPECT_EQ(first[0].text, "Ann Leeabout 1,000 words");
  EXPECT_NEAR(first[0].x, 72, 1e-6);
  EXPECT_GT(first[0].y, 72);
  EXPECT_LT(first[0].y, 72 + 12);
  EXPECT_EQ(first[1].text, "1 Salt Road");
  EXPECT_EQ(first[2].text, "ann@example.com");
  const std::vector<testing::PlacedItem> texts = items_of(page_items(page(b, 1).frame), Kind::Text);
  for (const testing::PlacedItem& t : texts) {
    // Looks at single items because lines_of has joined the count to the contact line.
    if (testing::text_of(t) != "about 1,000 words") continue;
    double width = 0;
    // Advances are fractions of the type size, so their sum times the size gives the width. The
    // right edge must meet the right margin at 612 - 72 = 540 pt.
    for (const auto& g : t.item->as_text().glyphs) width += g.x_advance;
    EXPECT_NEAR(t.at(0, 0).x / kPt + width * t.item->as_text().size / kPt, 612 - 72, 0.01);
  }
  // The title sits below the block of 3.2 in.
  const std::optional<Line> title = find_line(page(b, 1), "The Salt Road");
  ASSERT_TRUE(title);
  EXPECT_GT(title->y, 72 + 3.2 * 72);
}

// With one chapter there is no title page and no heading: byline and text share page 1, and the
// byline lacks the words "a novel".
TEST(ManuscriptPages, AStoryRunsOnWithoutHeadings) {
  FormatSettings settings = manuscript_settings();
  settings.end_marker = false;
  const LaidOutBook b = laid_out(book_with({unit("c1", "chapter", "Only", {paragraph("Short.")})}),
                                 settings);
  ASSERT_EQ(b.document.page_count(), 1u);
  const std::vector<Line> lines = lines_of(page(b, 1));
  EXPECT_TRUE(find_line(page(b, 1), "by Ann Lee"));
  EXPECT_FALSE(find_line(page(b, 1), "Only"));
  ASSERT_TRUE(find_line(page(b, 1), "Short."));
  EXPECT_FALSE(find_line(page(b, 1), "END"));
}

TEST(ManuscriptPages, ExportedPagesAreUsLetter) {
  const LaidOutBook b = laid_out(novel(), manuscript_settings());
  auto pdf = export_pdf_bytes(b.document);
  ASSERT_TRUE(pdf) << pdf.error();
  // The process id keeps test runs at the same time from writing to one file.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("lw-manuscript-" + std::to_string(::getpid()) + ".pdf");
  { std::ofstream(path, std::ios::binary) << *pdf; }
  // Needs pdfinfo on the path. The -l option makes it print the boxes page by page, and 2>&1 puts
  // its error text into the output shown on failure.
  FILE* pipe = ::popen(("pdfinfo -box -l 1000 '" + path.string() + "' 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  EXPECT_EQ(::pclose(pipe), 0) << out;
  std::filesystem::remove(path);
  std::size_t media = 0;
  // Each MediaBox line must hold the US Letter size, 612 by 792 pt, and the count must equal the
  // page count, so a page left out of the listing fails too.
  for (std::size_t at = out.find("MediaBox:"); at != std::string::npos;
       at = out.find("MediaBox:", at + 1)) {
    ++media;
    const std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(line.find("612.00   792.00"), std::string::npos) << line;
  }
  EXPECT_EQ(media, b.document.page_count()) << out;
}

}  // namespace
}  // namespace lw::layout
