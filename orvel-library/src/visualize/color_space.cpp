#include <array>
#include <cmath>
#include <cstdint>

#include "orvel-library/visualize/color.h"

namespace orvel::library {

std::string_view process_space_debug_name(ProcessSpace s) {
  static constexpr std::array<std::string_view, kProcessSpaces> kNames = {
      "Oklab", "Oklch", "Srgb", "D65Gray", "LinearRgb", "Hsl", "Hsv", "Cmyk"};
  return kNames[static_cast<size_t>(s)];
}

ProcessSpace process_space_of(ColorSpace variant) {
  switch (variant) {
    case ColorSpace::Luma:
      return ProcessSpace::D65Gray;
    case ColorSpace::Oklab:
      return ProcessSpace::Oklab;
    case ColorSpace::Oklch:
      return ProcessSpace::Oklch;
    case ColorSpace::Rgb:
      return ProcessSpace::Srgb;
    case ColorSpace::LinearRgb:
      return ProcessSpace::LinearRgb;
    case ColorSpace::Cmyk:
      return ProcessSpace::Cmyk;
    case ColorSpace::Hsl:
      return ProcessSpace::Hsl;
    case ColorSpace::Hsv:
      return ProcessSpace::Hsv;
  }
  return ProcessSpace::Oklab;
}

ColorSpace variant_of(ProcessSpace space) {
  switch (space) {
    case ProcessSpace::Oklab:
      return ColorSpace::Oklab;
    case ProcessSpace::Oklch:
      return ColorSpace::Oklch;
    case ProcessSpace::Srgb:
      return ColorSpace::Rgb;
    case ProcessSpace::D65Gray:
      return ColorSpace::Luma;
    case ProcessSpace::LinearRgb:
      return ColorSpace::LinearRgb;
    case ProcessSpace::Hsl:
      return ColorSpace::Hsl;
    case ProcessSpace::Hsv:
      return ColorSpace::Hsv;
    case ProcessSpace::Cmyk:
      return ColorSpace::Cmyk;
  }
  return ColorSpace::Oklab;
}

TargetSpace space_of_color(const Color& c) {
  if (c.kind == ColorKind::Spot) return {ProcessSpace::Oklab, c.colorant};
  return {process_space_of(c.process.space), {}};
}

ProcessColor spot_lightened_fallback(const SpotColorant& colorant, double tint) {
  return color_lighten_by(colorant.fallback, 1.0 - tint);
}

ProcessColor color_as_process(const Color& c) {
  if (c.kind == ColorKind::Spot) return spot_lightened_fallback(*c.colorant, c.tint);
  return c.process;
}

namespace {

// A colorant's name as the hints show it, between backticks.
Str quoted_colorant_name(const SpotColorant& s) {
  switch (s.name_kind) {
    case SpotColorant::NameKind::None:
      return "`none`";
    case SpotColorant::NameKind::All:
      return "`all`";
    case SpotColorant::NameKind::Custom:
      break;
  }
  return Str("`" + s.name.str() + "`");
}

}  // namespace

HintedResult<Color> color_to_space(const Color& c, const TargetSpace& space) {
  if (!space.is_spot()) {
    Color out;
    out.process = process_color_to_space(color_as_process(c), space.process);
    return out;
  }
  if (c.kind == ColorKind::Process) {
    HintedMessage m = hinted("cannot convert process color to spot colorant space",
                             Str("process color cannot be expressed in spot colorant " +
                                 quoted_colorant_name(*space.colorant).str()));
    m.push_back("try converting the spot color to the process space instead");
    return support::err(std::move(m));
  }
  if (spot_colorant_eq(*c.colorant, *space.colorant)) return c;
  HintedMessage m = hinted("cannot convert spot color to different spot colorant",
                           Str("colorant of the color is " +
                               quoted_colorant_name(*c.colorant).str()));
  m.push_back(Str("colorant of the color space is " + quoted_colorant_name(*space.colorant).str()));
  return support::err(std::move(m));
}

// ---- Hexadecimal text ----

namespace {

constexpr int8_t hex_value(int ch) {
  if (ch >= '0' && ch <= '9') return static_cast<int8_t>(ch - '0');
  if (ch >= 'a' && ch <= 'f') return static_cast<int8_t>(ch - 'a' + 10);
  if (ch >= 'A' && ch <= 'F') return static_cast<int8_t>(ch - 'A' + 10);
  return -1;
}

// Each character's hexadecimal value, or -1: one load for each letter.
constexpr std::array<int8_t, 256> kHexDigits = [] {
  std::array<int8_t, 256> t{};
  for (int ch = 0; ch < 256; ++ch) t[ch] = hex_value(ch);
  return t;
}();

int hex_digit(char ch) { return kHexDigits[static_cast<unsigned char>(ch)]; }

// b / 255 for every byte, as the float division rounds it: four divisions
// in a row cost more than the rest of the parse.
constexpr std::array<float, 256> kByteRatios = [] {
  std::array<float, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<float>(b) / 255.0f;
  return t;
}();

// x * 255 as a byte: capped at 255, ties to even (the default rounding
// mode), negatives and NaN 0.
unsigned hex_byte(float x) {
  float v = std::nearbyint(std::min(x * 255.0f, 255.0f));
  if (!(v > 0)) return 0;
  return static_cast<unsigned>(v);
}

// The two refusals, out of line: building a message is the only part of the
// parse that allocates, and inline it made every call set up a frame for it.
[[gnu::noinline, gnu::cold]] HintedResult<ProcessColor> hex_color_refusal(bool letters) {
  return support::err(hinted(letters ? "color string contains non-hexadecimal letters"
                                     : "color string has wrong length"));
}

// The value of the two digits at p, or a negative number when either is
// not a digit: the first's -1 makes the sum negative, the second's is
// carried by the OR-ed sign.
[[gnu::always_inline]] inline int hex_pair_at(const char* p) {
  const int hi = hex_digit(p[0]), lo = hex_digit(p[1]);
  return (hi * 16 + lo) | lo;
}

// The value of the digit at p times 17 (the short forms' byte), or a
// negative number when it is not a digit.
[[gnu::always_inline]] inline int hex_short_at(const char* p) { return hex_digit(p[0]) * 17; }

[[gnu::always_inline]] inline ProcessColor hex_rgb_of_bytes(unsigned r, unsigned g, unsigned b, unsigned a) {
  // Built whole, not component by component: the result is copied out as
  // one block, which four separate stores would stall.
  return ProcessColor{ColorSpace::Rgb, {kByteRatios[r], kByteRatios[g], kByteRatios[b], kByteRatios[a]}};
}

}  // namespace

HintedResult<ProcessColor> parse_hex_color(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  const char* p = text.data();
  // The four lengths a colour has: the bytes are read and then tested
  // once, negative when any digit is not one.
  switch (text.size()) {
    case 3:
    case 4: {
      const int r = hex_short_at(p), g = hex_short_at(p + 1), b = hex_short_at(p + 2);
      const int a = text.size() == 4 ? hex_short_at(p + 3) : 255;
      if ((r | g | b | a) < 0) break;
      return hex_rgb_of_bytes(r, g, b, a);
    }
    case 6:
    case 8: {
      const int r = hex_pair_at(p), g = hex_pair_at(p + 2), b = hex_pair_at(p + 4);
      const int a = text.size() == 8 ? hex_pair_at(p + 6) : 255;
      if ((r | g | b | a) < 0) break;
      return hex_rgb_of_bytes(r, g, b, a);
    }
    default:
      break;
  }
  // Any non-digit is reported before the length, so "ggg" names its letters.
  for (char ch : text)
    if (hex_digit(ch) < 0) return hex_color_refusal(true);
  return hex_color_refusal(false);
}

std::string color_to_hex(const ProcessColor& c) {
  ProcessColor rgb = color_to_srgb(c);
  const unsigned a = hex_byte(rgb.c[3]);
  // Written by hand: the SVG export asks for every glyph's fill, and a
  // formatted print costs more than the conversion.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(a == 255 ? 7 : 9, '#');
  auto put = [&](size_t at, unsigned byte) {
    out[at] = kDigits[byte >> 4];
    out[at + 1] = kDigits[byte & 15];
  };
  put(1, hex_byte(rgb.c[0]));
  put(3, hex_byte(rgb.c[1]));
  put(5, hex_byte(rgb.c[2]));
  if (a != 255) put(7, a);
  return out;
}

}  // namespace orvel::library
