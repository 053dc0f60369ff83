// Text as glyph symbols: each distinct glyph becomes one "symbol" in the
// glyph section, drawn where the text places it by a "use" element.
//
// Contract: text is never SVG text and no font is embedded. A glyph takes
// the outline route (a path in points at one size, drawn with the run's
// fill and stroke) unless its face has no outline tables or the glyph has
// colour data (a PNG bitmap, a colour-table base glyph or an SVG
// document); then it takes the colour route, whose drawing carries its
// own paint and is scaled into place by the "use" element. Glyphs are
// keyed by the font's identity (content hash, face index, variation
// coordinates), the glyph id and, on the outline route, the scale. A glyph
// with nothing to draw writes nothing but still advances the pen.
#pragma once

#include <optional>

#include "orvel-library/layout/frame_item.h"
#include "orvel-svg/export_state.h"
#include "orvel-svg/xml_writer.h"

namespace orvel::svg {

// The glyphs of a text item, inside its flipped "g" (`ds` is that state).
void write_text_glyphs(SvgExportState& state, XmlWriter& w, const DrawState& ds,
                       const library::TextItem& text);

// One glyph at (x, y) (raw units, in the text item's flipped system).
void write_glyph(SvgExportState& state, XmlWriter& w, const DrawState& ds, const library::TextItem& text,
                 library::GlyphId glyph, double x, double y);

// Whether the glyph is drawn from its colour data rather than its outline.
bool glyph_takes_color_route(const library::Font& font, library::GlyphId glyph);

// The glyph section: a "defs" of one "symbol" per drawable glyph; nothing
// when no glyph has a drawable form. Empties the glyph table.
void write_glyph_section(SvgExportState& state, XmlWriter& w);

}  // namespace orvel::svg
