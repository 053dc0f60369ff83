// Shapes and their paints as SVG: one "path" per shape, the fill and stroke
// attributes, and the text of colours.
//
// Contract: `write_shape` writes, in order, "fill" (and "fill-rule" when
// filled), the six stroke attributes when stroked, "transform" when the
// state's is not the identity, then "d". Colours are "#rrggbb[aa]" for
// luma, RGB, CMYK and HSV, and CSS functions for Oklab, Oklch, linear RGB
// and HSL; a spot colour shows its fallback lightened by one minus its
// tint. Gradients and tilings refer to their paint servers
// (paint_servers.h). A miter limit is written finite and at
// least 1, so viewers never fall back to their default.
#pragma once

#include <string>

#include "orvel-library/layout/frame_item.h"
#include "orvel-svg/export_state.h"
#include "orvel-svg/xml_writer.h"

namespace orvel::svg {

void write_shape(SvgExportState& state, XmlWriter& w, const DrawState& ds, const library::Shape& shape);

void write_fill(SvgExportState& state, XmlWriter& w, const library::Paint& paint, library::FillRule rule,
                double aspect_ratio, const library::Transform& paint_transform);
void write_stroke(SvgExportState& state, XmlWriter& w, const library::FixedStroke& stroke,
                  double aspect_ratio, const library::Transform& paint_transform);

// `name` = the colour's text.
void write_color_attr(XmlWriter& w, std::string_view name, const library::Color& color);
std::string color_text(const library::Color& color);

// What a process-only viewer sees of a colour: a spot colour is its
// fallback lightened by one minus its tint (all of it for a NaN tint).
library::ProcessColor shown_color(const library::Color& c);

// A hue in (-180, 180], computed in 32-bit floats.
float normalize_hue(float h);

}  // namespace orvel::svg
