// Debug texts of colours, spot colorants, colour spaces, gradient stops and
// angles: the developer-facing forms that name the internal variants and
// print numbers unrounded (Luma(0.5, 1), Process(Srgb),
// SpotColor { colorant: ..., tint: 70.0% }).
//
// Contract: each writer appends to the formatter and follows its alternate
// flag (one field a line, four spaces a level). Colour components print as
// the shortest digits of their 32-bit value; hues are wrapped into
// [0, 360) and printed as angles.
#pragma once

#include <span>

#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/scalars.h"
#include "orvel-library/visualize/color.h"

namespace orvel::library {

void debug_process_color(DebugFormatter& f, const ProcessColor& c);
void debug_color_or_spot(DebugFormatter& f, const Color& c);
void debug_spot_colorant(DebugFormatter& f, const SpotColorant& s);
void debug_color_space(DebugFormatter& f, const TargetSpace& space);
void debug_color_stop(DebugFormatter& f, const Color& c, Ratio offset);
void debug_color_stops(DebugFormatter& f, std::span<const GradientStop> stops);
// Auto, Custom(Self_) or Custom(Parent).
void debug_relative(DebugFormatter& f, GradientRecord::Relative r);
// LinearGradient { stops, angle, space, relative, anti_alias }, and the
// radial and conic records with their own fields in their order.
void debug_gradient(DebugFormatter& f, const GradientRecord& g);
// The angle in degrees, separator form, then "deg".
void debug_angle_deg(DebugFormatter& f, Angle a);

}  // namespace orvel::library
