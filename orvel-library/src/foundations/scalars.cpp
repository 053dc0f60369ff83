/*
 * Holds the arithmetic behind colours, decimals and dates. Colours are put into a common form,
 * with hues wrapped to one turn, before they are packed into bytes or compared component by
 * component. Decimals are built from a sign, a scale and a magnitude spread over three 32-bit
 * words. Dates are packed into one integer as year, day of the year and leap flag, from which
 * month and day are worked out again with the same table of days.
 */
#include "orvel-library/foundations/scalars.h"

#include <cmath>

#include "orvel-library/foundations/color_rgba8.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/format.h"

namespace orvel::library {

// ---- Colours ----

float wrap_hue(float h) {
  // For -90, k is 0 and w goes from -90 to 270 by the turn added at the end; for 450, k is 1 and w
  // is 90.
  float k = std::ceil((180.0f + h) / 360.0f - 1.0f);
  float w = std::fmod(h - 360.0f * k, 360.0f);
  if (w < 0) w += 360.0f;
  return w;
}

ColorQuad color_components_normalized(const ProcessColor& c) {
  switch (c.space) {
    case ColorSpace::Luma:
      // The grey value fills three slots and alpha moves from the second to the fourth.
      return {{c.c[0], c.c[0], c.c[0], c.c[1]}};
    case ColorSpace::Oklch:
      return {{c.c[0], c.c[1], wrap_hue(c.c[2]), c.c[3]}};
    case ColorSpace::Hsl:
    case ColorSpace::Hsv:
      return {{wrap_hue(c.c[0]), c.c[1], c.c[2], c.c[3]}};
    case ColorSpace::Oklab:
    case ColorSpace::Rgb:
    case ColorSpace::LinearRgb:
    case ColorSpace::Cmyk:
      break;
  }
  return {{c.c[0], c.c[1], c.c[2], c.c[3]}};
}

namespace {

// x * 255, rounded half away from zero, clamped to [0, 255], as a byte.
uint8_t to_byte(float x) {
  const float v = x * 255.0f;
  if (!(v > 0)) return 0;  // NaN reads 0
  if (v >= 255) return 255;
  // Inside (0, 255) the fraction v - floor(v) is exact, so this rounds
  // halves up as `std::round` does, without the library call.
  const int whole = static_cast<int>(v);
  return static_cast<uint8_t>(whole + (v - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

}  // namespace

uint32_t color_to_rgba8(const Color& c) {
  ColorQuad q;
  if (c.kind == ColorKind::Spot) {
    const float t = static_cast<float>(c.tint);
    // The tint fills all four bytes: 0.5 becomes 127.5, rounds to 128 and gives 0x80808080.
    q = {{t, t, t, t}};
  } else {
    q = color_components_normalized(c.process);
  }
  // The first component takes the lowest byte and the fourth the highest, so 1, 0, 0, 1 gives
  // 0xFF0000FF.
  return uint32_t{to_byte(q.c[0])} | uint32_t{to_byte(q.c[1])} << 8 |
         uint32_t{to_byte(q.c[2])} << 16 | uint32_t{to_byte(q.c[3])} << 24;
}

bool color_equal(const ProcessColor& a, const ProcessColor& b) {
  if (a.space != b.space) return false;
  // Equal components are equal in every space's own comparison.
  if (a.c[0] == b.c[0] && a.c[1] == b.c[1] && a.c[2] == b.c[2] && a.c[3] == b.c[3]) return true;
  // Normalizing lets hues a full turn apart compare equal, as 0 and 360 do.
  ColorQuad x = color_components_normalized(a);
  ColorQuad y = color_components_normalized(b);
  switch (a.space) {
    case ColorSpace::Luma:
      // Alpha is not compared for grey colours.
      return to_byte(a.c[0]) == to_byte(b.c[0]);
    case ColorSpace::Rgb:
      // Compared as bytes, so 0.5 and 0.501 are equal, both giving 128.
      for (int i = 0; i < 4; ++i)
        if (to_byte(x.c[i]) != to_byte(y.c[i])) return false;
      return true;
    case ColorSpace::Oklab:
    case ColorSpace::Oklch:
    case ColorSpace::LinearRgb:
    case ColorSpace::Cmyk:
    case ColorSpace::Hsl:
    case ColorSpace::Hsv:
      break;
  }
  // The remaining spaces need exact equality, and a NaN component makes two colours differ.
  for (int i = 0; i < 4; ++i)
    if (!(x.c[i] == y.c[i])) return false;
  return true;
}

bool spot_colorant_eq(const SpotColorant& a, const SpotColorant& b) {
  if (&a == &b) return true;
  if (a.name_kind != b.name_kind) return false;
  if (a.name_kind == SpotColorant::NameKind::Custom && a.name.view() != b.name.view()) return false;
  return color_equal(a.fallback, b.fallback);
}

bool color_eq(const Color& a, const Color& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == ColorKind::Process) return color_equal(a.process, b.process);
  if (!spot_colorant_eq(*a.colorant, *b.colorant)) return false;
  if (std::isnan(a.tint) || std::isnan(b.tint)) fatal("float is NaN");
  return a.tint == b.tint;
}

// ---- Decimals ----

Decimal Decimal::from_int(int64_t v) {
  bool neg = v < 0;
  // Negating v + 1 and adding 1 afterwards keeps the smallest int64_t from overflowing: its
  // magnitude, 2^63, does not fit the signed type.
  unsigned __int128 m =
      neg ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
  return from_parts(neg, 0, m);
}

Decimal Decimal::from_parts(bool negative, uint32_t scale, unsigned __int128 magnitude) {
  Decimal d;
  // The scale goes into bits 16 to 23 and the sign into the top bit; of the magnitude only the low
  // 96 bits are kept.
  d.flags = (scale & 0xFF) << 16 | (negative ? 0x80000000u : 0);
  d.lo = static_cast<uint32_t>(magnitude);
  d.mid = static_cast<uint32_t>(magnitude >> 32);
  d.hi = static_cast<uint32_t>(magnitude >> 64);
  return d;
}

std::string Decimal::text() const {
  std::string out;
  decimal_plain_text(*this, out);
  return out;
}

bool decimal_equal(const Decimal& a, const Decimal& b) { return decimal_compare(a, b) == 0; }

// ---- Dates and times ----

namespace {

bool is_leap(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

const unsigned kCumDays[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

int32_t pack_date(int32_t year, unsigned month, unsigned day) {
  bool leap = is_leap(year);
  // month must be 1 to 12, since it indexes the table. 1 March 2024 takes the leap row and gets 60
  // + 1 = 61.
  unsigned ordinal = kCumDays[leap][month - 1] + day;
  return static_cast<int32_t>(static_cast<uint32_t>(year) << 13 | ordinal << 4 | (leap ? 1 : 0));
}

}  // namespace

Datetime Datetime::make_date(int32_t year, unsigned month, unsigned day) {
  Datetime d;
  d.kind = Date;
  d.date = pack_date(year, month, day);
  return d;
}

Datetime Datetime::make_time(unsigned hour, unsigned minute, unsigned second) {
  Datetime d;
  d.kind = Time;
  d.hour = static_cast<uint8_t>(hour);
  d.minute = static_cast<uint8_t>(minute);
  d.second = static_cast<uint8_t>(second);
  return d;
}

Datetime Datetime::make_datetime(int32_t year, unsigned month, unsigned day, unsigned hour,
                                 unsigned minute, unsigned second) {
  Datetime d = make_time(hour, minute, second);
  d.kind = DateTime;
  d.date = pack_date(year, month, day);
  return d;
}

unsigned Datetime::month() const {
  bool leap = (date & 1) != 0;
  unsigned o = ordinal();
  // Moves on while the day lies past the end of month m: 61 in a leap year passes 31 and 60 and
  // stops at March.
  unsigned m = 1;
  while (m < 12 && o > kCumDays[leap][m]) ++m;
  return m;
}

unsigned Datetime::day() const {
  bool leap = (date & 1) != 0;
  return ordinal() - kCumDays[leap][month() - 1];
}

bool datetime_equal(const Datetime& a, const Datetime& b) {
  if (a.kind != b.kind) return false;
  // Parts that the shared kind does not have are not compared.
  if (a.has_date() && a.date != b.date) return false;
  if (a.has_time() && (a.hour != b.hour || a.minute != b.minute || a.second != b.second ||
                       a.nanosecond != b.nanosecond))
    return false;
  return true;
}

}  // namespace orvel::library
