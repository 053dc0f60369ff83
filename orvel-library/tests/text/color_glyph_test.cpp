// Colour glyphs as drawings: the order of the ways tried, the documents
// written for COLR glyphs, SVG-table documents, bitmaps, the tofu, and
// malformed tables, which must all end in the tofu.
#include "orvel-library/text/color_glyph.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "../../src/text/color_glyph/color_glyph_parts.h"
#include "../foundations/value_makers.h"
#include "font_fixtures.h"
#include "support/test_paths.h"

namespace orvel::library {
namespace {

using Kind = ColorGlyphDrawing::Kind;
using orvel::library::testing::kPt;

// The glyph ids of generated/color-glyphs.ttf (see make_color_fonts.py).
constexpr GlyphId kNotdef = 0, kSpace = 1, kLayers = 4, kGrad = 5, kSweep = 6, kMultiply = 7, kSrcOver = 8,
                  kCycle = 9, kPlain = 11, kBoth = 12, kNonPng = 13, kSvgPlain = 14, kSvgGzip = 15,
                  kSvgTruncated = 16, kDeep = 17, kGlyphCount = 18;

Font colour_font(FontInfo info = {}) { return load_fixture_font("generated/color-glyphs.ttf", std::move(info)); }

std::string document(const ColorGlyphDrawing& d) {
  EXPECT_EQ(d.kind, Kind::Image);
  if (d.kind != Kind::Image || d.image->kind != Image::Kind::Svg) return {};
  auto bytes = d.image->svg->data->bytes();
  return std::string(bytes.begin(), bytes.end());
}

std::string read_text(const std::string& name) {
  std::string path = support::test_dir();
  path.append("/fixtures/fonts/generated/").append(name);
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ColorGlyph, APngBitmapComesFirstAndANonPngOneIsSkipped) {
  Font font = colour_font();
  ColorGlyphDrawing both = color_glyph_to_svg(font, kBoth);
  ASSERT_EQ(both.kind, Kind::Image);
  EXPECT_EQ(both.image->kind, Image::Kind::Raster);
  EXPECT_EQ(both.em, 1000 * kPt);
  // The 40-pixel strike wins over the 20-pixel one (and the empty one):
  // 25 units a pixel, the origin offset (2, -4) pixels.
  EXPECT_EQ(both.size.x, 1000 * kPt);
  EXPECT_EQ(both.size.y, 1000 * kPt);
  EXPECT_EQ(both.position.x, 50 * kPt);
  EXPECT_EQ(both.position.y, -900 * kPt);

  ColorGlyphDrawing nonpng = color_glyph_to_svg(font, kNonPng);
  ASSERT_EQ(nonpng.kind, Kind::Image);
  EXPECT_EQ(nonpng.image->kind, Image::Kind::Svg);

  // One family is shifted down by 0.128 em.
  FontInfo apple;
  apple.family = "Apple Color Emoji";
  EXPECT_EQ(color_glyph_to_svg(colour_font(apple), kBoth).position.y, -772 * kPt);
}

TEST(ColorGlyph, GlyphsWithoutColourDataGiveNothingOrTheTofu) {
  Font font = colour_font();
  EXPECT_EQ(color_glyph_to_svg(font, kSpace).kind, Kind::Nothing);
  for (GlyphId g : {kNotdef, kPlain, kCycle, kSvgTruncated, GlyphId{900}}) {
    SCOPED_TRACE(g);
    ColorGlyphDrawing d = color_glyph_to_svg(font, g);
    ASSERT_EQ(d.kind, Kind::Tofu);
    // 0.7 em high, inset by 15 % of the advance (600, or a third of the em
    // for a glyph the font lacks) on both sides, standing on the baseline.
    const double advance = g == 900 ? 1000.0 / 3 : 600;
    const Shape& s = *d.shape;
    EXPECT_EQ(s.geometry.kind, Geometry::Kind::Rect);
    EXPECT_NEAR(s.geometry.rect.x, 0.7 * advance * kPt, 1e-9);
    EXPECT_NEAR(s.geometry.rect.y, 700 * kPt, 1e-9);
    EXPECT_NEAR(d.position.x, 0.15 * advance * kPt, 1e-9);
    EXPECT_NEAR(d.position.y, -700 * kPt, 1e-9);
    EXPECT_FALSE(s.fill.has_value());
    ASSERT_TRUE(s.stroke.has_value());
    EXPECT_EQ(s.stroke->thickness, 50 * kPt);
    EXPECT_EQ(s.stroke->cap, LineCap::Butt);
    EXPECT_EQ(s.stroke->join, LineJoin::Miter);
    EXPECT_EQ(s.stroke->miter_limit, 4);
    EXPECT_FALSE(s.stroke->dash.has_value());
  }
}

TEST(ColorGlyph, ATwoLayerGlyphWritesTheGoldenDocument) {
  ColorGlyphDrawing d = color_glyph_to_svg(colour_font(), kLayers);
  EXPECT_EQ(document(d), read_text("color-glyphs-layers.svg"));
  // Placed over the head box: (0, 0) to (600, 700) in font units.
  EXPECT_EQ(d.position.x, 0);
  EXPECT_EQ(d.position.y, -700 * kPt);
  EXPECT_EQ(d.size.x, 600 * kPt);
  EXPECT_EQ(d.size.y, 700 * kPt);
}

TEST(ColorGlyph, PaintGraphsWriteGradientsClipsAndBlendModes) {
  Font font = colour_font();
  std::string grad = document(color_glyph_to_svg(font, kGrad));
  size_t lg = grad.find("<linearGradient id=\"lg1\""), rg = grad.find("<radialGradient id=\"rg2\"");
  EXPECT_NE(lg, std::string::npos) << grad;
  EXPECT_NE(rg, std::string::npos) << grad;
  EXPECT_LT(lg, rg);
  EXPECT_NE(grad.find("<clipPath id=\"cp1\">"), std::string::npos) << grad;
  EXPECT_NE(grad.find("<g clip-path=\"url(#cp1)\">"), std::string::npos) << grad;
  EXPECT_NE(grad.find("fill=\"url(#lg1)\""), std::string::npos) << grad;
  EXPECT_NE(grad.find(" cx=\"300\" cy=\"200\" r=\"300\" fr=\"0\" fx=\"300\" fy=\"200\" gradientUnits="),
            std::string::npos)
      << grad;
  EXPECT_NE(grad.find("<stop offset=\"1\" stop-color=\"rgb(0, 128, 0)\" stop-opacity=\"0.5019608\"/>"),
            std::string::npos)
      << grad;

  std::string sweep = document(color_glyph_to_svg(font, kSweep));
  EXPECT_EQ(sweep.find("Gradient"), std::string::npos) << sweep;
  EXPECT_EQ(sweep.find("<path fill"), std::string::npos) << sweep;

  EXPECT_NE(document(color_glyph_to_svg(font, kMultiply))
                .find("<g style=\"mix-blend-mode: multiply; isolation: isolate\">"),
            std::string::npos);
  EXPECT_NE(document(color_glyph_to_svg(font, kSrcOver)).find("style=\"mix-blend-mode: normal; isolation: isolate\""),
            std::string::npos);
  // The deep graph's translations reach the paths as their outline
  // transforms.
  EXPECT_NE(document(color_glyph_to_svg(font, kDeep)).find("transform=\"matrix(1 0 0 1 40 0)\""),
            std::string::npos);
}

TEST(ColorGlyph, SvgTableDocumentsPlainOrGzipped) {
  Font font = colour_font();
  ColorGlyphDrawing plain = color_glyph_to_svg(font, kSvgPlain);
  ColorGlyphDrawing zipped = color_glyph_to_svg(font, kSvgGzip);
  ASSERT_EQ(plain.kind, Kind::Image);
  ASSERT_EQ(zipped.kind, Kind::Image);
  EXPECT_EQ(document(plain), document(zipped));
  // The drawing's box: a 500 x 700 rectangle at (100, -700).
  EXPECT_EQ(plain.position.x, 100 * kPt);
  EXPECT_EQ(plain.position.y, -700 * kPt);
  EXPECT_EQ(plain.size.x, 500 * kPt);
  EXPECT_EQ(plain.size.y, 700 * kPt);
  std::string doc = document(plain);
  EXPECT_NE(doc.find("<g transform=\"translate(-100 700)\">"), std::string::npos) << doc;
  EXPECT_NE(doc.find("</g></svg>"), std::string::npos) << doc;
  EXPECT_NE(doc.find(" width=\"500\""), std::string::npos) << doc;
  EXPECT_NE(doc.find(" viewBox=\"0 0 500 700\""), std::string::npos) << doc;
}

TEST(ColorGlyph, TheRootEditReplacesOrInsertsItsAttributes) {
  using color_glyph::edit_svg_root;
  EXPECT_EQ(edit_svg_root(R"~(<svg xmlns="a"><path/></svg>)~", 10, -20, 30.5, 40),
            R"~(<svg height="40" width="30.5" viewBox="0 0 30.5 40" xmlns="a"><g transform="translate(-10 20)"><path/></g></svg>)~");
  EXPECT_EQ(edit_svg_root(R"~(<svg width="1" data-x="a>b" height='2' viewBox="0 0 1 2"><path/></svg>)~", 0, 0, 3, 4),
            R"~(<svg width="3" data-x="a>b" height="4" viewBox="0 0 3 4"><g transform="translate(0 0)"><path/></g></svg>)~");
}

TEST(ColorGlyph, ANotoColorEmojiBitmapIsSizedByItsStrike) {
  Font font = load_fixture_font("noto-color-emoji/NotoColorEmoji-grinning.ttf");
  ColorGlyphDrawing d = color_glyph_to_svg(font, 1);
  ASSERT_EQ(d.kind, Kind::Image);
  ASSERT_EQ(d.image->kind, Image::Kind::Raster);
  // The strike has 109 pixels per em; the font 2048 units.
  const double s = 2048.0 / 109;
  EXPECT_DOUBLE_EQ(d.size.x, d.image->raster->pixels->width * s * kPt);
  EXPECT_DOUBLE_EQ(d.size.y, d.image->raster->pixels->height * s * kPt);
  EXPECT_EQ(d.image->raster->pixels->width, 136u);
  EXPECT_EQ(d.image->raster->pixels->height, 128u);
  // Its top 101 pixels above the baseline.
  EXPECT_NEAR(d.position.y, -101 * s * kPt, 1e-6);
}

TEST(ColorGlyph, ColourDataIsFoundWhereTheDrawingWouldLook) {
  Font font = colour_font();
  // A PNG bitmap (sbix), a non-PNG one with a paint graph behind it, paint
  // graphs of both versions, a cyclic graph that will draw as the tofu,
  // SVG documents plain and gzipped; then glyphs with none of these.
  const std::pair<GlyphId, bool> cases[] = {
      {kBoth, true},     {kNonPng, true},   {kLayers, true}, {kGrad, true},  {kCycle, true},
      {kSvgPlain, true}, {kSvgGzip, true}, {kSvgTruncated, true}, {kNotdef, false}, {kSpace, false}, {kPlain, false},
      {GlyphId{900}, false}};
  for (auto [glyph, expected] : cases) EXPECT_EQ(has_color_glyph(font, glyph), expected) << glyph;
  // A CBDT strike counts as much as an sbix one.
  Font emoji = load_fixture_font("noto-color-emoji/NotoColorEmoji-grinning.ttf");
  EXPECT_TRUE(has_color_glyph(emoji, 1));
}

TEST(ColorGlyph, NumbersAreShortestWithoutExponent) {
  struct Case {
    double v;
    const char* f32;
    const char* f64;
  };
  for (Case c : {Case{0.1, "0.1", "0.1"}, Case{-0.0, "0", "0"}, Case{1e-7, "0.0000001", "0.0000001"},
                 Case{123456789, "123456792", "123456789"}, Case{NAN, "0", "0"}}) {
    std::string a, b;
    color_glyph::append_f32(a, static_cast<float>(c.v));
    color_glyph::append_f64(b, c.v);
    EXPECT_EQ(a, c.f32);
    EXPECT_EQ(b, c.f64);
  }
}

// ---- Malformed fonts ----

struct TableSpan {
  size_t record, offset, length;
};

std::vector<uint8_t> color_glyph_bytes_of(const std::string& name) {
  auto src = read_fixture_bytes(name);
  return std::vector<uint8_t>(src->bytes().begin(), src->bytes().end());
}

uint32_t color_glyph_be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::optional<TableSpan> find_table(const std::vector<uint8_t>& b, const char* tag) {
  const size_t count = size_t{b[4]} << 8 | b[5];
  for (size_t i = 0; i < count; ++i) {
    const size_t rec = 12 + i * 16;
    if (std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(rec)))
      return TableSpan{rec, color_glyph_be32(b, rec + 8), color_glyph_be32(b, rec + 12)};
  }
  return std::nullopt;
}

void set_be32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Every glyph of the font, and a few past its end, gives a drawing.
void draw_all(std::vector<uint8_t> bytes, GlyphId glyphs) {
  std::optional<Font> font = Font::load(byte_vector(std::move(bytes)), 0, {});
  if (!font) return;
  for (GlyphId g = 0; g < glyphs + 2; ++g) {
    ColorGlyphDrawing d = color_glyph_to_svg(*font, g);
    if (d.kind == Kind::Image) {
      EXPECT_TRUE(std::isfinite(d.size.x) && std::isfinite(d.size.y));
    }
  }
}

TEST(ColorGlyph, TruncatedAndGarbledTablesNeverCrash) {
  struct Source {
    const char* file;
    GlyphId glyphs;
    std::vector<const char*> tables;
  };
  const Source sources[] = {
      {"generated/color-glyphs.ttf", kGlyphCount, {"COLR", "CPAL", "sbix", "SVG ", "glyf", "maxp"}},
      {"noto-color-emoji/NotoColorEmoji-grinning.ttf", 2, {"CBLC", "CBDT"}},
  };
  std::mt19937 rng(85);
  for (const Source& s : sources) {
    const std::vector<uint8_t> original = color_glyph_bytes_of(s.file);
    for (const char* tag : s.tables) {
      SCOPED_TRACE(std::string(s.file) + " " + tag);
      std::optional<TableSpan> t = find_table(original, tag);
      ASSERT_TRUE(t.has_value());
      // Cut short at a spread of lengths.
      for (size_t keep : {size_t{0}, size_t{3}, size_t{9}, t->length / 3, t->length / 2, t->length - 1}) {
        std::vector<uint8_t> b = original;
        set_be32(b, t->record + 12, static_cast<uint32_t>(keep));
        draw_all(std::move(b), s.glyphs);
      }
      // Bytes garbled in place, a few at a time and in runs.
      for (int round = 0; round < 12; ++round) {
        std::vector<uint8_t> b = original;
        const int hits = round < 6 ? 3 : 40;
        for (int k = 0; k < hits; ++k) {
          const size_t at = t->offset + rng() % std::max<size_t>(t->length, 1);
          if (at < b.size()) b[at] = static_cast<uint8_t>(round % 2 ? 0xFF : rng());
        }
        draw_all(std::move(b), s.glyphs);
      }
    }
  }
}

}  // namespace
}  // namespace orvel::library
