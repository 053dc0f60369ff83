// The ways of drawing one colour glyph, each failing with nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "../../visualize/image/svg/parse.h"
#include "orvel-library/text/color_glyph.h"

namespace orvel::library::color_glyph {

// A bitmap of the largest strike, offsets in pixels: `x` the left edge
// right of the origin, `y` the bottom edge above the baseline.
struct Bitmap {
  std::span<const uint8_t> data;
  bool png = false;
  int32_t x = 0, y = 0;
  double pixels_per_em = 0;
};
std::optional<Bitmap> sbix_bitmap(const Font& font, GlyphId glyph);
std::optional<Bitmap> cbdt_bitmap(const Font& font, GlyphId glyph);

// Nothing when the glyph has no paint graph; a document that failed to be
// written is `failed`.
struct ColrResult {
  bool present = false;
  std::optional<std::string> document;
};
ColrResult colr_document(const Font& font, GlyphId glyph);
// The glyph has a paint graph, without writing it.
bool colr_glyph_present(const Font& font, GlyphId glyph);

// The glyph's document from the SVG table, still compressed or not.
std::optional<std::span<const uint8_t>> svg_table_document(const Font& font, GlyphId glyph);
// The gzip stream inflated, at most `limit` bytes; nothing when corrupt
// or larger.
std::optional<std::string> gunzip(std::span<const uint8_t> data, size_t limit);
struct EditedSvg {
  std::string text;
  double left = 0, top = 0, width = 0, height = 0;
};
// Parsed, written back, bounded and moved so its box starts at the origin.
std::optional<EditedSvg> edit_svg_document(std::string_view text);
// The root edit alone, on written text.
std::string edit_svg_root(std::string text, double left, double top, double width, double height);

// Shortest round-trip decimals without an exponent.
void append_f32(std::string& out, float v);
void append_f64(std::string& out, double v);

}  // namespace orvel::library::color_glyph

namespace orvel::library {
// The options SVG images and SVG glyph documents are parsed with: no
// fonts and no pictures by path or URL (only data URLs load).
svg::ParseOptions svg_parse_options();
}  // namespace orvel::library
