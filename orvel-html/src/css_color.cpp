/*
 * Writes a colour as CSS text at the end of a caller's string. `css_color` swaps a spot colour for
 * its tinted fallback, turns NaN components into 0, then picks the CSS function by colour space;
 * luma, RGB and CMYK go through `srgb`, which prefers hex. The component writers share one
 * `CssComponents`, whose `count` decides whether a separator goes first, so a writer must raise it
 * after its number.
 */
#include <array>
#include <cmath>
#include <cstdint>

#include "orvel-html/css.h"
#include "orvel-library/visualize/color.h"

namespace orvel::html {

namespace {

using library::ColorSpace;
using library::ProcessColor;

// 2^-13: the tolerance of the hex test and of an opaque alpha.
constexpr double kTolerance = 1.0 / 8192.0;

void separate(CssComponents& w, bool alpha) {
  if (w.count > 0) w.out += alpha ? " / " : " ";
}

// CSS takes a missing alpha as opaque, so an alpha near 1 is left out; 0.5 gives " / 50%".
void alpha_part(CssComponents& w, double alpha) {
  if (std::fabs(alpha - 1.0) >= kTolerance) css_percent_component(w, alpha, true);
}

const char kHexDigits[] = "0123456789abcdef";

void hex_byte(std::string& out, unsigned b) {
  out += kHexDigits[b >> 4];
  out += kHexDigits[b & 15];
}

double clamp01(double x) { return x < 0 ? 0 : (x > 1 ? 1 : x); }

// b / 255 for every byte, divided once at compile time.
constexpr std::array<double, 256> kByteFractions = [] {
  std::array<double, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = b / 255.0;
  return t;
}();

// The nearest byte of a fraction in [0, 1], halves away from zero (as
// `std::lround`, without the library call).
unsigned nearest_byte(double fraction) {
  // For 0.5, x is 127.5: the cast gives 127, the rest is 0.5, and the result is 128.
  const double x = fraction * 255.0;
  auto b = static_cast<unsigned>(x);
  if (x - b >= 0.5) ++b;  // exact: x is below 2^8
  return b;
}

void srgb(const ProcessColor& c, std::string& out) {
  ProcessColor s = library::color_to_srgb(c);
  double v[4];
  unsigned bytes[4];
  bool steps = true;
  for (int i = 0; i < 4; ++i) {
    // The clamp keeps the byte within 0 to 255, the range of `kByteFractions`.
    v[i] = clamp01(std::isnan(s.c[i]) ? 0.0 : s.c[i]);
    bytes[i] = nearest_byte(v[i]);
    // Hex needs all four channels near a byte step: 0.5 lies about 0.002 from 128/255, beyond the
    // tolerance, so it is written as 50%.
    steps = steps && std::fabs(v[i] - kByteFractions[bytes[i]]) < kTolerance;
  }
  if (steps) {
    out += '#';
    for (int i = 0; i < 3; ++i) hex_byte(out, bytes[i]);
    if (bytes[3] != 255) hex_byte(out, bytes[3]);
    return;
  }
  out += "rgb(";
  CssComponents w{out};
  for (int i = 0; i < 3; ++i) css_percent_component(w, v[i], false);
  alpha_part(w, v[3]);
  out += ')';
}

}  // namespace

void css_angle_component(CssComponents& w, double degrees, bool alpha) {
  separate(w, alpha);
  // Wraps the angle into (-180, 180]: 270 becomes -90, and -180 becomes 180.
  double h = degrees - 360.0 * std::ceil((degrees + 180.0) / 360.0 - 1.0);
  css_number(w.out, h, 4);
  w.out += "deg";
  ++w.count;
}

void css_percent_component(CssComponents& w, double fraction, bool alpha) {
  separate(w, alpha);
  css_number(w.out, fraction * 100.0, 2);
  w.out += '%';
  ++w.count;
}

void css_number_component(CssComponents& w, double value, bool alpha) {
  separate(w, alpha);
  css_number(w.out, value, 4);
  ++w.count;
}

void css_color(const library::Color& color, std::string& out) {
  ProcessColor c = color.process;
  if (color.kind == library::ColorKind::Spot) {
    // A tint of 0.3 lightens the fallback by 0.7.
    double factor = std::isnan(color.tint) ? 1.0 : 1.0 - color.tint;
    c = library::color_lighten_by(color.colorant->fallback, factor);
  }
  for (float& x : c.c)
    if (std::isnan(x)) x = 0;
  CssComponents w{out};
  switch (c.space) {
    case ColorSpace::Oklab:
      out += "oklab(";
      css_percent_component(w, c.c[0], false);
      css_number_component(w, c.c[1], false);
      css_number_component(w, c.c[2], false);
      alpha_part(w, c.c[3]);
      break;
    case ColorSpace::Oklch:
      out += "oklch(";
      css_percent_component(w, c.c[0], false);
      css_number_component(w, c.c[1], false);
      css_angle_component(w, c.c[2], false);
      alpha_part(w, c.c[3]);
      break;
    case ColorSpace::LinearRgb:
      out += "color(srgb-linear";
      w.count = 1;  // each component after a space
      for (int i = 0; i < 3; ++i) css_percent_component(w, c.c[i], false);
      alpha_part(w, c.c[3]);
      break;
    case ColorSpace::Hsl:
    case ColorSpace::Hsv: {
      // CSS has no HSV function, so both spaces are written as HSL.
      ProcessColor h = library::color_to_hsl(c);
      out += "hsl(";
      css_angle_component(w, h.c[0], false);
      css_percent_component(w, h.c[1], false);
      css_percent_component(w, h.c[2], false);
      alpha_part(w, h.c[3]);
      break;
    }
    case ColorSpace::Luma:
    case ColorSpace::Rgb:
    case ColorSpace::Cmyk:
      srgb(c, out);
      // `srgb` has closed its own text, so the shared ")" below must be skipped.
      return;
  }
  out += ')';
}

}  // namespace orvel::html
