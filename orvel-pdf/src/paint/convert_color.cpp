/*
 * Turns library colours into the writer's colour values. Process colours become gray, CMYK or RGB,
 * with luma and CMYK keeping their own space and the other spaces going through sRGB. Spot colours
 * become a separation with a tint, whose fallback runs through the same process conversion.
 * Components are rounded to steps of 1/255 on the way.
 */
#include <algorithm>
#include <cmath>

#include "orvel-library/visualize/color.h"
#include "orvel-pdf/paint_conversion.h"

namespace orvel::pdf {

namespace {

// x × 255 rounded half away from zero, clamped to a byte.
std::uint8_t to_byte(double x) {
  double v = std::round(x * 255.0);
  // Written as a negated test so that NaN also becomes 0; 0.5 gives 127.5 and rounds to 128.
  if (!(v >= 0)) v = 0;
  return static_cast<std::uint8_t>(std::min(v, 255.0));
}

ConvertedColor convert_process_color(const library::ProcessColor& c) {
  using library::ColorSpace;
  ConvertedColor out;
  if (c.space == ColorSpace::Luma) {
    library::ColorQuad q = library::color_components_normalized(library::color_to_luma(c));
    out.color.space = Color::Gray;
    out.color.c[0] = to_byte(q.c[0]) / 255.0f;
    out.alpha = to_byte(q.c[3]);
  } else if (c.space == ColorSpace::Cmyk) {
    library::ColorQuad q = library::color_components_normalized(library::color_to_cmyk(c));
    out.color.space = Color::Cmyk;
    for (int i = 0; i < 4; ++i) out.color.c[i] = to_byte(q.c[i]) / 255.0f;
    out.alpha = 255;  // CMYK colours carry no alpha
  } else {
    library::ColorQuad q = library::color_components_normalized(library::color_to_srgb(c));
    out.color.space = Color::Rgb;
    for (int i = 0; i < 3; ++i) out.color.c[i] = to_byte(std::clamp(q.c[i], 0.0f, 1.0f)) / 255.0f;
    out.alpha = to_byte(std::clamp(q.c[3], 0.0f, 1.0f));
  }
  // Alpha is kept twice, as a byte and as the matching fraction.
  out.color.alpha = out.alpha / 255.0f;
  return out;
}

}  // namespace

// A spot colour without a colorant falls back to its process value.
ConvertedColor convert_color(const library::Color& c) {
  if (c.kind == library::ColorKind::Process || !c.colorant) return convert_process_color(c.process);
  auto sep = std::make_shared<Separation>();
  switch (c.colorant->name_kind) {
    case library::SpotColorant::NameKind::Custom:
      sep->kind = Separation::Named;
      sep->name = std::string(c.colorant->name.data(), c.colorant->name.size());
      break;
    case library::SpotColorant::NameKind::All: sep->kind = Separation::All; break;
    case library::SpotColorant::NameKind::None: sep->kind = Separation::None; break;
  }
  ConvertedColor fallback = convert_process_color(c.colorant->fallback);
  sep->fallback_space = fallback.color.space;
  // Only the fallback's space and components are taken over; its alpha is left behind.
  std::copy(fallback.color.c, fallback.color.c + 4, sep->fallback);
  ConvertedColor out;
  out.color.space = Color::SeparationSpace;
  // The single component is the tint: 0.25 becomes 64/255.
  out.color.c[0] = to_byte(c.tint) / 255.0f;
  out.color.separation = std::move(sep);
  return out;
}

}  // namespace orvel::pdf
