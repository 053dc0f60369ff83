// Colour glyphs as drawings an exporter places like frame content: a PNG
// bitmap, an SVG document written from the colour paint table or adjusted
// from the font's SVG table, a tofu box, or nothing for the space glyph.
//
//   ColorGlyphDrawing d = color_glyph_to_svg(font, glyph);
//   if (d.kind == ColorGlyphDrawing::Kind::Image) place(d.image, d.position, d.size);
//
// Contract: glyph space is font units taken as points (one font unit is
// 127 raw units), x to the right, y downward, the glyph origin on the
// baseline at (0, 0); `em` is the units per em in that space. The ways
// are tried in order: a PNG bitmap of the largest strike (sbix, then
// CBLC/CBDT), the COLR paint graph, the SVG table; when the chosen way
// fails or none applies the result is nothing for the space glyph and the
// tofu otherwise (a failed COLR glyph does not go on to the SVG table).
// Every malformed table ends there: nothing is reported, nothing throws,
// and every walk is bounded. Memoized on the font's identity and the
// glyph; safe from any thread (the font's FreeType face is used by one
// caller at a time).
#pragma once

#include <cstdint>

#include "orvel-library/layout/frame_item.h"

namespace orvel::library {

struct ColorGlyphDrawing {
  enum class Kind : uint8_t { Nothing, Image, Tofu };
  Kind kind = Kind::Nothing;
  double em = 0;
  // Image: the picture, its top-left corner and its size.
  Rc<Image> image;
  Point position;
  Size size;
  // Tofu: the stroked box, placed at `position`.
  Rc<Shape> shape;
};

ColorGlyphDrawing color_glyph_to_svg(const Font& font, GlyphId glyph);

// The glyph carries colour data the drawing above would use: a PNG bitmap
// of the largest strike, a paint graph or an SVG table document. Whether
// that data then draws is not tried. Exporters ask this to choose between
// a glyph's outline and its colour drawing, so they all choose alike.
bool has_color_glyph(const Font& font, GlyphId glyph);
// Whether the face holds any table the colour drawing reads (sbix, CBLC or
// CBDT, COLR, SVG). Without one no glyph of it has colour data, so an
// exporter can ask once per face instead of glyph by glyph.
bool font_has_color_tables(const Font& font);

}  // namespace orvel::library
