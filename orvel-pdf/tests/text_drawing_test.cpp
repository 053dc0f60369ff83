#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/layout/frame.h"
#include "orvel-pdf/document_to_pdf.h"
#include "orvel-pdf/frame_drawing.h"
#include "orvel-pdf/item_drawing.h"
#include "pdf_tools.h"
#include "support/test_paths.h"
#include "tagged_scene.h"
#include "units.h"

namespace orvel::pdf {
namespace {

using library::Frame;
using library::FrameItem;
using testing::qpdf_check;
using testing::run_tool;
using testing::write_test_pdf;

using testing::kPt;

library::Font load_font(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  library::FontInfo info;
  info.family = path.find("Cantarell") != std::string::npos ? "Cantarell" : "Liberation Serif";
  auto font = library::Font::load(utils::make_rc<library::VecBytes>(std::move(bytes)), 0, info);
  EXPECT_TRUE(font.has_value()) << path;
  return *font;
}

const std::string kSerif =
    support::test_dir("/../../orvel-library/tests/fixtures/fonts/LiberationSerif-Regular.ttf");
const std::string kCff = support::test_dir("/fixtures/fonts/Cantarell-Regular.otf");

// A run shaped by the cmap alone; "fi" becomes the ligature glyph where the
// font has one, covering both letters.
library::Rc<library::TextItem> run(const library::Font& font, std::string_view text, double size_pt) {
  auto item = utils::make_rc<library::TextItem>(font);
  item->size = size_pt * kPt;
  item->fill = library::Paint::black();
  item->lang = "en";
  item->text = text;
  std::size_t i = 0;
  while (i < text.size()) {
    std::uint32_t start = static_cast<std::uint32_t>(i);
    char32_t c;
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      c = b;
      i += 1;
    } else if ((b >> 5) == 6) {
      c = ((b & 0x1F) << 6) | (text[i + 1] & 0x3F);
      i += 2;
    } else {
      c = ((b & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
      i += 3;
    }
    library::GlyphId g = font.glyph(c).value_or(0);
    if (c == U'f' && i < text.size() && text[i] == 'i' && font.glyph(U'\uFB01')) {
      g = *font.glyph(U'\uFB01');
      i += 1;
    }
    library::Glyph glyph;
    glyph.id = g;
    glyph.x_advance = font.advance(g) / font.units_per_em();
    glyph.range_start = start;
    glyph.range_end = static_cast<std::uint32_t>(i);
    item->glyphs.push_back(glyph);
  }
  return item;
}

std::string export_text(const std::string& name, const std::vector<library::Rc<library::TextItem>>& runs) {
  Frame f(library::Size{300 * kPt, 200 * kPt});
  double y = 30 * kPt;
  for (const auto& r : runs) {
    library::push_frame_item(f, {20 * kPt, y}, FrameItem::text(r));
    y += 30 * kPt;
  }
  ExportDocument doc;
  ExportPage page;
  page.width = f.size.x;
  page.height = f.size.y;
  page.frame = std::move(f);
  doc.pages.push_back(std::move(page));
  auto r = document_to_pdf(doc, {});
  EXPECT_TRUE(r.ok());
  return write_test_pdf(name, r.ok() ? std::move(r).value() : std::string());
}

TEST(TextDrawing, EmbeddedSubsetFontsGiveTheirTextBack) {
  library::Font serif = load_font(kSerif), cff = load_font(kCff);
  std::string path = export_text("text-fonts.pdf", {run(serif, "A fine \u201cquoted\u201d line", 14),
                                                     run(cff, "Office hours", 12), run(serif, "again", 10)});
  auto check = qpdf_check(path);
  EXPECT_EQ(check.status, 0) << check.output;

  auto text = run_tool("pdftotext -layout '" + path + "' -");
  EXPECT_NE(text.output.find("A fine \u201cquoted\u201d line"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("Office hours"), std::string::npos) << text.output;

  // Two fonts, each embedded once, subset and mapped to Unicode.
  auto fonts = run_tool("pdffonts '" + path + "'");
  EXPECT_EQ(fonts.status, 0) << fonts.output;
  EXPECT_NE(fonts.output.find("LiberationSerif"), std::string::npos) << fonts.output;
  EXPECT_NE(fonts.output.find("CID TrueType"), std::string::npos) << fonts.output;
  EXPECT_NE(fonts.output.find("CID Type 0C"), std::string::npos) << fonts.output;
  int rows = 0;
  std::size_t at = 0;
  while ((at = fonts.output.find("Identity-H       yes yes yes", at)) != std::string::npos) {
    ++rows;
    ++at;
  }
  EXPECT_EQ(rows, 2) << fonts.output;

  auto render = run_tool("pdftoppm -r 20 -png '" + path + "' '" + path + "-render'");
  EXPECT_EQ(render.output, "");
}

// Counts the pixels of a binary PPM (as pdftoppm writes) that `keep` accepts.
template <class Keep>
int count_pixels(const std::string& ppm, Keep keep) {
  const testing::Pixmap pixmap = testing::parse_ppm(ppm);
  int n = 0;
  for (std::size_t at = 0; at + 2 < pixmap.rgb.size(); at += 3) {
    n += keep(static_cast<unsigned char>(pixmap.rgb[at]), static_cast<unsigned char>(pixmap.rgb[at + 1]),
              static_cast<unsigned char>(pixmap.rgb[at + 2]))
             ? 1
             : 0;
  }
  return n;
}

TEST(TextDrawing, ColourGlyphsAreDrawnFromType3FontsBesideOutlineGlyphs) {
  const std::string fonts = support::test_dir("/../../orvel-library/tests/fixtures/fonts/");
  library::Font colour = load_font(fonts + "generated/color-glyphs.ttf");
  library::Font emoji = load_font(fonts + "noto-color-emoji/NotoColorEmoji-grinning.ttf");
  // "A" and "D" are outlines; "C" is two COLR layers (a red square, a blue
  // triangle), drawn twice from one procedure.
  auto mixed = run(colour, "ACDC", 40);
  auto face = utils::make_rc<library::TextItem>(emoji);
  face->size = 40 * kPt;
  face->fill = library::Paint::black();
  face->lang = "en";
  face->text = "\U0001F600";
  library::Glyph grin;
  grin.id = 1;
  grin.x_advance = emoji.advance(1) / emoji.units_per_em();
  grin.range_end = 4;
  face->glyphs.push_back(grin);
  std::string path = export_text("text-colour-glyphs.pdf", {mixed, face});
  auto check = qpdf_check(path);
  EXPECT_EQ(check.status, 0) << check.output;

  auto listed = run_tool("pdffonts '" + path + "'");
  EXPECT_EQ(listed.status, 0) << listed.output;
  int type3 = 0;
  for (std::size_t at = 0; (at = listed.output.find("Type 3", at)) != std::string::npos; ++at) ++type3;
  EXPECT_EQ(type3, 2) << listed.output;  // one per face, however often a glyph recurs
  EXPECT_NE(listed.output.find("CID TrueType"), std::string::npos) << listed.output;

  // Every glyph gives its text back, the drawn ones through their own map.
  auto text = run_tool("pdftotext -raw '" + path + "' -");
  EXPECT_NE(text.output.find("ACDC"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("\U0001F600"), std::string::npos) << text.output;

  // The colours are drawn: red and blue layers, and the emoji's yellow.
  auto render = run_tool("pdftoppm -r 36 -singlefile '" + path + "'");
  ASSERT_EQ(render.status, 0);
  const std::string& ppm = render.output;
  EXPECT_GT(count_pixels(ppm, [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; }), 20);
  EXPECT_GT(count_pixels(ppm, [](int r, int g, int b) { return b > 200 && r < 60 && g < 60; }), 5);
  EXPECT_GT(count_pixels(ppm, [](int r, int g, int b) { return r > 200 && g > 150 && b < 80; }), 20);
}

// No font file of PDF carries CFF2 outlines: each glyph is drawn from
// its outline into a Type 3 font, painted with the run's fill, and gives
// its text back through the font's map.
TEST(TextDrawing, Cff2GlyphsAreDrawnFromTheirOutlinesInTheFill) {
  library::Font boxes = load_font(support::test_dir("/fixtures/fonts/cff2-boxes.otf"));
  auto blue = run(boxes, "Hi Hi", 40);
  library::Color c;
  c.process.space = library::ColorSpace::Rgb;
  c.process.c[0] = c.process.c[1] = 0;
  c.process.c[2] = 1;
  c.process.c[3] = 1;
  blue->fill = library::Paint(c);
  // A gradient fill that turns transparent between the two glyphs (the
  // page's width is its box) fades them through its mask.
  auto fading = run(boxes, "HH", 20);
  auto g = utils::make_rc<library::GradientRecord>();
  library::Color opaque = c, clear = c;
  clear.process.c[3] = 0;
  g->space = library::ColorSpace::Rgb;
  g->stops = {{opaque, {0}}, {opaque, {0.1}}, {clear, {0.12}}, {clear, {1}}};
  fading->fill = library::Paint(g);
  std::string path = export_text("text-cff2.pdf", {blue, run(boxes, "iH", 20), fading});
  auto check = qpdf_check(path);
  EXPECT_EQ(check.status, 0) << check.output;

  auto listed = run_tool("pdffonts '" + path + "'");
  EXPECT_EQ(listed.status, 0) << listed.output;
  EXPECT_NE(listed.output.find("Type 3"), std::string::npos) << listed.output;
  EXPECT_EQ(listed.output.find("CID"), std::string::npos) << listed.output;  // no font file
  auto text = run_tool("pdftotext -raw '" + path + "' -");
  EXPECT_NE(text.output.find("Hi Hi"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("iH"), std::string::npos) << text.output;

  // At 72 dpi a 40pt "H" is a 24pt square: four of them, blue, and the
  // "i"s; the second run in black. Rendered by MuPDF: poppler paints a
  // Type 3 run filled with a shading over far more than its glyphs.
  auto render = run_tool("(mutool draw -q -r 72 -F ppm -o - '" + path + "' 2>/dev/null)");
  ASSERT_EQ(render.status, 0);
  const int blue_pixels = count_pixels(render.output, [](int r, int g, int b) { return b > 200 && r < 60 && g < 60; });
  EXPECT_GT(blue_pixels, 2 * 24 * 24);
  EXPECT_LT(blue_pixels, 2 * 24 * 24 + 4 * 4 * 24 + 100);
  const int black_pixels = count_pixels(render.output, [](int r, int g, int b) { return r < 60 && g < 60 && b < 60; });
  EXPECT_GT(black_pixels, 12 * 12);
  // The faded run: its first square blue, its second gone.
  const testing::Pixmap px = testing::parse_ppm(render.output);
  const long left = px.at(26, 85), right = px.at(41, 85);
  EXPECT_TRUE(left >= 0 && (left & 255) > 200 && (left >> 16) < 80) << std::hex << left;
  EXPECT_TRUE(right >= 0 && (right >> 16) > 180) << std::hex << right;
}

TEST(TextDrawing, BoundingBoxesCoverInkOnly) {
  library::Font serif = load_font(kSerif);
  TextBox spaces = text_bbox(*run(serif, "   ", 10));
  EXPECT_TRUE(spaces.x0 > spaces.x1);  // empty: no glyph has an outline
  TextBox word = text_bbox(*run(serif, "Hx", 10));
  EXPECT_GT(word.x1, word.x0);
  EXPECT_GT(word.y1, 0);  // above the baseline, y up
  EXPECT_LT(word.x1, 20 * kPt);
  // The memo answers the same item again.
  TextBox again = text_bbox(*run(serif, "Hx", 10));
  EXPECT_EQ(again.x1, word.x1);
  // Runs that differ only in where or how large a glyph sits are measured
  // apart, not answered from the first one's entry.
  auto raised = run(serif, "Hx", 10);
  raised->glyphs[1].y_offset = 1;
  EXPECT_GT(text_bbox(*raised).y1, word.y1 + 5 * kPt);
  auto shifted = run(serif, "Hx", 10);
  shifted->glyphs[0].x_offset = -1;
  EXPECT_LT(text_bbox(*shifted).x0, word.x0 - 5 * kPt);
  EXPECT_GT(text_bbox(*run(serif, "Hx", 12)).x1, word.x1);
}

// Under PDF/UA-1 a run widens the box its group collects by its ink, mapped
// through the current transform. A run of spaces has no ink: its empty box
// maps onto the run's origin, which is all it adds.
TEST(TextDrawing, ASpacesOnlyRunWidensTheCollectedBoxByItsOriginOnly) {
  library::Font serif = load_font(kSerif);
  testing::TaggedScene scene(true);
  const std::uint32_t box = scene.tags.tree.bboxes.push({});
  scene.tags.top().bboxes.push_back(box);
  Surface page = scene.doc.start_page({200, 100, {}, {}});
  FrameContext fc = page_frame_context(0, {200 * kPt, 100 * kPt}, {});
  fc.states.back().transform = library::Transform::translate(30 * kPt, 40 * kPt);
  ASSERT_TRUE(draw_text_item(fc, *run(serif, "   ", 10), page, scene.ctx).ok());
  scene.doc.finish_page();
  const BBoxAccumulator& acc = scene.tags.tree.bboxes.get(box);
  ASSERT_TRUE(acc.box);
  EXPECT_DOUBLE_EQ(acc.box->min_x, 30 * kPt);
  EXPECT_DOUBLE_EQ(acc.box->max_x, 30 * kPt);
  EXPECT_DOUBLE_EQ(acc.box->min_y, 40 * kPt);
  EXPECT_DOUBLE_EQ(acc.box->max_y, 40 * kPt);
}

}  // namespace
}  // namespace orvel::pdf
