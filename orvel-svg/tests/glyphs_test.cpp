#include "orvel-svg/glyphs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "count.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/text/color_glyph.h"
#include "orvel-library/visualize/gradient.h"
#include "orvel-svg/render.h"
#include "support/test_paths.h"
#include "units.h"

namespace orvel::svg {
namespace {

using library::Frame;
using library::FrameItem;

using testing::kPt;
const std::string kSerif =
    support::test_dir("/../../orvel-library/tests/fixtures/fonts/LiberationSerif-Regular.ttf");
const std::string kEmoji = support::test_dir(
    "/../../orvel-library/tests/fixtures/fonts/noto-color-emoji/NotoColorEmoji-grinning.ttf");
const std::string kColour =
    support::test_dir("/../../orvel-library/tests/fixtures/fonts/generated/color-glyphs.ttf");

std::vector<uint8_t> read_font_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

library::Font load_font(std::vector<uint8_t> bytes) {
  auto font = library::Font::load(utils::make_rc<library::VecBytes>(std::move(bytes)), 0, {});
  EXPECT_TRUE(font.has_value());
  return *font;
}

// The serif face with its outline table renamed: a face without outlines.
library::Font font_without_outlines() {
  std::vector<uint8_t> bytes = read_font_bytes(kSerif);
  size_t tables = size_t{bytes[4]} << 8 | bytes[5];
  for (size_t i = 0; i < tables; ++i) {
    uint8_t* tag = bytes.data() + 12 + 16 * i;
    if (std::string_view(reinterpret_cast<char*>(tag), 4) == "glyf") tag[3] = 'x';  // sorts where glyf did
  }
  return load_font(std::move(bytes));
}

// Each glyph advancing `advance` em (the font's own advance when negative).
library::Rc<library::TextItem> run(const library::Font& font, std::u32string_view text, double size_pt,
                                   double advance = -1) {
  auto item = utils::make_rc<library::TextItem>(font);
  item->size = size_pt * kPt;
  item->fill = library::Paint::black();
  for (char32_t c : text) {
    library::Glyph g;
    g.id = font.glyph(c).value_or(0);
    g.x_advance = advance >= 0 ? advance : font.advance(g.id) / font.units_per_em();
    item->glyphs.push_back(g);
  }
  return item;
}

std::string page_with(const std::vector<library::Rc<library::TextItem>>& runs) {
  Frame frame({200 * kPt, 100 * kPt});
  double y = 20 * kPt;
  for (const auto& r : runs) {
    library::push_frame_item(frame, {10 * kPt, y}, FrameItem::text(r));
    y += 20 * kPt;
  }
  library::Page page;
  page.frame = frame;
  page.fill.custom = library::OptionalPaint{};
  return render_svg_page(page);
}

using testing::count;

TEST(SvgGlyphs, OneSymbolPerGlyphAndSize) {
  library::Font font = load_font(read_font_bytes(kSerif));
  std::string same = page_with({run(font, U"a", 10), run(font, U"a", 10)});
  EXPECT_EQ(count(same, "<symbol"), 1u) << same;
  EXPECT_EQ(count(same, "<use"), 2u);
  std::string two = page_with({run(font, U"a", 10), run(font, U"a", 12)});
  EXPECT_EQ(count(two, "<symbol"), 2u);
  // Symbols hold paths in points, with the overflow visible.
  EXPECT_NE(same.find(R"~(overflow="visible"><path d="M 0 0m )~"), std::string::npos) << same;
}

TEST(SvgGlyphs, TextIsAFlippedGroupOfUsesCarryingTheFill) {
  library::Font font = load_font(read_font_bytes(kSerif));
  auto r = run(font, U"ab", 10, 0.5);
  library::Color red;
  red.process = {library::ColorSpace::Rgb, {1, 0, 0, 1}};
  r->fill = library::Paint(red);
  std::string svg = page_with({r});
  EXPECT_NE(svg.find(R"~(<g transform="matrix(1 0 0 -1 10 20)"><use xlink:href="#g)~"), std::string::npos) << svg;
  EXPECT_NE(svg.find(R"~(" x="5" y="0" fill="#ff0000" fill-rule="nonzero"/>)~"), std::string::npos) << svg;
}

// A gradient on text spans the glyph's own box when self-relative, so the
// definition is used directly; otherwise it spans the container, placed
// back from where the glyph is drawn by a reference.
TEST(SvgGlyphs, AGradientFillIsTheDefinitionOrAReferenceByItsPlacement) {
  library::Font font = load_font(read_font_bytes(kSerif));
  auto gradient = [](library::GradientRecord::Relative relative) {
    auto g = utils::make_rc<library::GradientRecord>();
    g->relative = relative;
    for (float t : {0.0f, 1.0f}) {
      library::Color c;
      c.process = {library::ColorSpace::Rgb, {1 - t, 0, t, 1}};
      g->stops.push_back({c, {t}});
    }
    g->space = library::ColorSpace::Rgb;
    return library::Paint(g);
  };
  auto self = run(font, U"a", 10);
  self->fill = gradient(library::GradientRecord::Relative::Self);
  std::string svg = page_with({self});
  EXPECT_NE(svg.find(R"~(fill="url(#f)~"), std::string::npos) << svg;
  EXPECT_EQ(count(svg, "gradientTransform"), 0u) << svg;

  auto parent = run(font, U"a", 10);
  parent->fill = gradient(library::GradientRecord::Relative::Parent);
  svg = page_with({parent});
  EXPECT_NE(svg.find(R"~(fill="url(#r)~"), std::string::npos) << svg;
  // The page is 200 × 100 pt and the glyph is drawn at (10, 20) in the
  // flipped text group.
  EXPECT_NE(svg.find(R"~(<linearGradient gradientTransform="matrix(200 0 0 -100 -10 20)" id="r)~"), std::string::npos)
      << svg;
}

TEST(SvgGlyphs, ASpaceWritesNothingButAdvancesThePen) {
  library::Font font = load_font(read_font_bytes(kSerif));
  std::string svg = page_with({run(font, U"a b", 10, 0.5)});
  EXPECT_EQ(count(svg, "<use"), 2u) << svg;
  EXPECT_EQ(count(svg, "<symbol"), 2u);
  EXPECT_NE(svg.find(R"~(x="10" y="0")~"), std::string::npos) << svg;
}

TEST(SvgGlyphs, AStrokedRunWritesTheStrokeOnEachUse) {
  library::Font font = load_font(read_font_bytes(kSerif));
  auto r = run(font, U"a", 10);
  r->stroke = library::FixedStroke{};
  std::string svg = page_with({r});
  EXPECT_NE(svg.find(R"~(fill-rule="nonzero" stroke="#000000" stroke-width="1")~"), std::string::npos) << svg;
}

TEST(SvgGlyphs, AFaceWithoutOutlinesSendsEveryGlyphThroughTheColourRoute) {
  library::Font plain = load_font(read_font_bytes(kSerif));
  library::Font bare = font_without_outlines();
  for (char32_t c : std::u32string_view(U"ab ")) {
    EXPECT_FALSE(glyph_takes_color_route(plain, plain.glyph(c).value_or(0)));
    EXPECT_TRUE(glyph_takes_color_route(bare, bare.glyph(c).value_or(0)));
  }
  // They have no colour data either: each draws as the tofu, a stroked box.
  std::string svg = page_with({run(bare, U"ab", 10)});
  EXPECT_EQ(count(svg, "<use"), 2u) << svg;
  EXPECT_EQ(count(svg, "<defs"), 1u);
  EXPECT_EQ(count(svg, R"~(<path fill="none" stroke="#000000")~"), 2u) << svg;
}

TEST(SvgGlyphs, ColourGlyphsDrawTheirImagesInGlyphSpace) {
  library::Font font = load_font(read_font_bytes(kColour));
  // "C" is a glyph of COLR layers: an embedded SVG picture of the head box,
  // 600 x 700 units, its top 700 units above the baseline.
  std::string svg = page_with({run(font, U"C", 10)});
  EXPECT_EQ(count(svg, "<use"), 1u) << svg;
  EXPECT_NE(svg.find(R"~(transform="scale(0.01 -0.01)")~"), std::string::npos) << svg;
  EXPECT_NE(svg.find(R"~(<image transform="translate(0 -700)" xlink:href="data:image/svg+xml;base64,)~"),
            std::string::npos)
      << svg;
  EXPECT_NE(svg.find(R"~(width="600" height="700")~"), std::string::npos) << svg;
}

TEST(SvgGlyphs, TheColourRouteIsTakenWhereTheLibraryFindsColourData) {
  // Every exporter chooses alike: outline glyphs, bitmaps of either table,
  // paint graphs and SVG documents, decided by the library's readers.
  library::Font font = load_font(read_font_bytes(kColour));
  for (library::GlyphId g = 0; g < 18; ++g)
    EXPECT_EQ(glyph_takes_color_route(font, g), library::has_color_glyph(font, g)) << g;
  EXPECT_FALSE(glyph_takes_color_route(font, 11));  // outlines only
  EXPECT_TRUE(glyph_takes_color_route(font, 12));   // a PNG in the largest sbix strike
  library::Font emoji = load_font(read_font_bytes(kEmoji));
  EXPECT_TRUE(glyph_takes_color_route(emoji, 1));   // a PNG in a CBDT strike
}

TEST(SvgGlyphs, AnEmptyRunWritesItsGroupEmpty) {
  library::Font font = load_font(read_font_bytes(kSerif));
  std::string svg = page_with({run(font, U"", 10)});
  EXPECT_NE(svg.find(R"~(<g transform="matrix(1 0 0 -1 10 20)"/>)~"), std::string::npos) << svg;
}

}  // namespace
}  // namespace orvel::svg
