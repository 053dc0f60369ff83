/*
 * Writes colours, colour spaces, gradient stops and whole gradients as debug text into a
 * DebugFormatter. debug_gradient sits at the top: it hands its stops to debug_color_stops, which
 * goes down through debug_color_stop and debug_color_or_spot to the numbers of a process colour or
 * to a spot colorant with its fallback. Nested values are given to a DebugBuilder as callbacks,
 * and no function here keeps state between calls.
 */
#include "orvel-library/visualize/color_debug.h"

#include <charconv>
#include <cmath>


namespace orvel::library {

namespace {

// Shortest digits of the 32-bit value, never an exponent, no ".0".
void debug_component(DebugFormatter& f, float x) {
  // NaN is caught first and written without a sign, while infinities keep theirs, so only finite
  // values reach the digits below.
  if (std::isnan(x)) return f.write("NaN");
  if (std::isinf(x)) return f.write(x < 0 ? "-inf" : "inf");
  // A finite float in fixed notation fits in 64 characters: the largest has 39 digits before the
  // point, and the smallest need fewer than 50 after it.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  // std::to_chars adds no terminator, so the length has to come from r.ptr.
  f.write(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}

// The hue brought into (-180, 180] in 32 bits, then into [0, 360). It is
// printed from its degrees: a trip through radians would turn 30 into
// 29.999999999999996.
void debug_hue(DebugFormatter& f, float h) {
  // A NaN hue skips the block and is printed as 0.
  double deg = 0;
  if (!std::isnan(h)) {
    // k is the number of full turns to take off. For h = 270, 450 / 360 - 1 is 0.25, so k is 1 and
    // h becomes -90, which is then lifted back to 270. For h = 30, k is 0.
    float k = std::ceil((h + 180.0f) / 360.0f - 1.0f);
    deg = std::fmod(static_cast<double>(h - k * 360.0f), 360.0);
    if (deg < 0) deg += 360.0;
    // An infinite hue ends up as infinity minus infinity, which is NaN, and prints as 0.
    if (std::isnan(deg)) deg = 0;
  }
  debug_float(f, deg);
  f.write("deg");
}

// Tints and stop offsets keep one fraction digit (70.0%), as the colour
// texts print every ratio field.
void debug_ratio_field(DebugFormatter& f, double ratio) {
  debug_float(f, ratio * 100);
  f.write("%");
}

std::string_view variant_name(ColorSpace s) {
  switch (s) {
    case ColorSpace::Luma:
      return "Luma";
    case ColorSpace::Oklab:
      return "Oklab";
    case ColorSpace::Oklch:
      return "Oklch";
    case ColorSpace::Rgb:
      return "Rgb";
    case ColorSpace::LinearRgb:
      return "LinearRgb";
    case ColorSpace::Cmyk:
      return "Cmyk";
    case ColorSpace::Hsl:
      return "Hsl";
    case ColorSpace::Hsv:
      return "Hsv";
  }
  return "";
}

}  // namespace

void debug_process_color(DebugFormatter& f, const ProcessColor& c) {
  DebugBuilder b = DebugBuilder::tuple(f, variant_name(c.space));
  // The inner lambdas hold i by reference, so they are valid only while b.item is running.
  auto component = [&](int i) { b.item([&](DebugFormatter& g) { debug_component(g, c.c[i]); }); };
  auto hue = [&](int i) { b.item([&](DebugFormatter& g) { debug_hue(g, c.c[i]); }); };
  switch (c.space) {
    // Luma uses two components, so c[2] and c[3] are left out of the text.
    case ColorSpace::Luma:
      component(0);
      component(1);
      break;
    // The hue sits at index 2 here but at index 0 in Hsl and Hsv; it must go through hue() to be
    // wrapped and get its unit.
    case ColorSpace::Oklch:
      component(0);
      component(1);
      hue(2);
      component(3);
      break;
    case ColorSpace::Hsl:
    case ColorSpace::Hsv:
      hue(0);
      component(1);
      component(2);
      component(3);
      break;
    case ColorSpace::Oklab:
    case ColorSpace::Rgb:
    case ColorSpace::LinearRgb:
    case ColorSpace::Cmyk:
      for (int i = 0; i < 4; ++i) component(i);
      break;
  }
  b.finish();
}

// The name is written as a nested optional: None, Some(All), or Some(Custom(...)) around the
// quoted name.
void debug_spot_colorant(DebugFormatter& f, const SpotColorant& s) {
  DebugBuilder::record(f, "SpotColorant")
      .field("name",
             [&](DebugFormatter& g) {
               switch (s.name_kind) {
                 case SpotColorant::NameKind::None:
                   return g.write("None");
                 case SpotColorant::NameKind::All:
                   return DebugBuilder::tuple(g, "Some")
                       .item([](DebugFormatter& h) { h.write("All"); })
                       .finish();
                 case SpotColorant::NameKind::Custom:
                   break;
               }
               DebugBuilder::tuple(g, "Some")
                   .item([&](DebugFormatter& h) {
                     DebugBuilder::tuple(h, "Custom")
                         .item([&](DebugFormatter& i) { debug_text(i, s.name.view()); })
                         .finish();
                   })
                   .finish();
             })
      .field("fallback", [&](DebugFormatter& g) { debug_process_color(g, s.fallback); })
      .finish();
}

// A process colour is printed bare, with no wrapper. Anything else is taken as a spot colour,
// whose colorant must not be null because it is dereferenced.
void debug_color_or_spot(DebugFormatter& f, const Color& c) {
  if (c.kind == ColorKind::Process) return debug_process_color(f, c.process);
  DebugBuilder::record(f, "SpotColor")
      .field("colorant", [&](DebugFormatter& g) { debug_spot_colorant(g, *c.colorant); })
      .field("tint", [&](DebugFormatter& g) { debug_ratio_field(g, c.tint); })
      .finish();
}

void debug_color_space(DebugFormatter& f, const TargetSpace& space) {
  if (space.is_spot()) {
    DebugBuilder::tuple(f, "Spot")
        .item([&](DebugFormatter& g) { debug_spot_colorant(g, *space.colorant); })
        .finish();
    return;
  }
  DebugBuilder::tuple(f, "Process")
      .item([&](DebugFormatter& g) { g.write(process_space_debug_name(space.process)); })
      .finish();
}

void debug_color_stop(DebugFormatter& f, const Color& c, Ratio offset) {
  DebugBuilder::tuple(f, "")
      .item([&](DebugFormatter& g) { debug_color_or_spot(g, c); })
      .item([&](DebugFormatter& g) { debug_ratio_field(g, offset.v); })
      .finish();
}

void debug_color_stops(DebugFormatter& f, std::span<const GradientStop> stops) {
  DebugBuilder b = DebugBuilder::list(f);
  for (const GradientStop& s : stops)
    b.item([&](DebugFormatter& g) { debug_color_stop(g, s.color, s.offset); });
  b.finish();
}

// Converts radians to degrees without wrapping, unlike debug_hue: an angle of 450 degrees stays
// 450.
void debug_angle_deg(DebugFormatter& f, Angle a) {
  debug_float(f, a.rad / 0.017453292519943295);
  f.write("deg");
}

namespace {

void debug_ratio_axes(DebugFormatter& f, const Ratio (&r)[2]) {
  DebugBuilder::tuple(f, "Axes")
      .item([&](DebugFormatter& g) { debug_ratio_field(g, r[0].v); })
      .item([&](DebugFormatter& g) { debug_ratio_field(g, r[1].v); })
      .finish();
}

}  // namespace

void debug_relative(DebugFormatter& f, GradientRecord::Relative r) {
  if (r == GradientRecord::Relative::Auto) {
    f.write("Auto");
    return;
  }
  DebugBuilder::tuple(f, "Custom")
      .item([&](DebugFormatter& g) { g.write(r == GradientRecord::Relative::Self ? "Self_" : "Parent"); })
      .finish();
}

void debug_gradient(DebugFormatter& f, const GradientRecord& g) {
  using Kind = GradientRecord::Kind;
  // Indexed by the number of g.kind, so the names must stay in the order of the Kind enumerators.
  static constexpr std::string_view kNames[] = {"LinearGradient", "RadialGradient", "ConicGradient"};
  // The field callback for the space refers to this local, so it is built before the builder and
  // outlives it.
  TargetSpace space;
  if (g.space_colorant)
    space.colorant = g.space_colorant;
  else
    space.process = process_space_of(g.space);
  DebugBuilder b = DebugBuilder::record(f, kNames[static_cast<int>(g.kind)]);
  b.field("stops", [&](DebugFormatter& h) { debug_color_stops(h, g.stops); });
  // Linear and conic gradients have an angle, radial and conic ones a center; the radii and the
  // focal point are printed for radial ones alone.
  if (g.kind != Kind::Radial) b.field("angle", [&](DebugFormatter& h) { debug_angle_deg(h, g.angle); });
  if (g.kind != Kind::Linear) b.field("center", [&](DebugFormatter& h) { debug_ratio_axes(h, g.center); });
  if (g.kind == Kind::Radial) {
    b.field("radius", [&](DebugFormatter& h) { debug_ratio_field(h, g.radius.v); });
    b.field("focal_center", [&](DebugFormatter& h) { debug_ratio_axes(h, g.focal_center); });
    b.field("focal_radius", [&](DebugFormatter& h) { debug_ratio_field(h, g.focal_radius.v); });
  }
  b.field("space", [&](DebugFormatter& h) { debug_color_space(h, space); });
  b.field("relative", [&](DebugFormatter& h) { debug_relative(h, g.relative); });
  b.field("anti_alias", [&](DebugFormatter& h) { h.write(g.anti_alias ? "true" : "false"); });
  b.finish();
}

}  // namespace orvel::library
