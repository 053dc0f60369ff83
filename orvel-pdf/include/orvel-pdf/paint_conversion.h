// Engine paints as the writer's: colours into device grey, RGB, CMYK or a
// separation; gradients fitted to the box they fill, with extra stops where
// the writer's linear interpolation would stray from the gradient's own
// colour space; strokes with their lengths in points.
//
// Pure computations: nothing is kept between calls.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/frame_drawing.h"

namespace orvel::pdf {

struct ConvertedColor {
  Color color;  // its alpha is the byte / 255
  std::uint8_t alpha = 255;
};
ConvertedColor convert_color(const library::Color& c);

struct ConvertedPaint {
  std::variant<Color, std::shared_ptr<const Gradient>, TilingPaint> paint;
  std::uint8_t opacity = 255;
};
// `shape` is what the paint fills (none for text); `include_stroke` fits a
// self-placed gradient to the stroked outline. A tiling's cell is drawn
// here, into the writer's new cell; only that drawing can fail.
library::SourceResult<ConvertedPaint> convert_paint(ExportContext& ctx, const library::Paint& paint, bool for_text,
                                                    const DrawState& state, const library::Shape* shape,
                                                    bool include_stroke);
// Makes the converted paint the surface's fill.
void set_fill_paint(Surface& surface, const ConvertedPaint& paint, FillRule rule);
library::SourceResult<Stroke> convert_stroke(ExportContext& ctx, const library::FixedStroke& stroke, bool for_text,
                                             const DrawState& state, const library::Shape* shape);

// The weighted mix of two colours in a process space or a spot colorant's
// space; fails when the weights do not sum to more than 0.
support::Result<library::Color, std::string> mix_two_colors(const library::Color& a, double wa,
                                                             const library::Color& b, double wb,
                                                             const library::GradientRecord& space);
// The stops handed to the writer, subdivided as the gradient's kind and
// space need.
std::vector<GradientStop> gradient_writer_stops(const library::GradientRecord& g);

}  // namespace orvel::pdf
