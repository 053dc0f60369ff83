// Payloads of the scalar, paint and text variants of Value, as far as the
// value model copies, compares, hashes and prints them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "orvel-library/foundations/shared.h"
#include "orvel-symbols/tables.h"

namespace orvel::library {

class Frame;

// Absolute lengths count units of 1/127 point.
inline constexpr double kUnitsPerPt = 127.0;
inline constexpr double kUnitsPerMm = 360.0;
inline constexpr double kUnitsPerCm = 3600.0;
inline constexpr double kUnitsPerIn = 9144.0;

// Lengths, angles, ratios and fractions never hold NaN.
struct Length {
  double abs = 0;  // units of 1/127 pt
  double em = 0;
  static Length pt(double v) { return {v * kUnitsPerPt, 0}; }
  bool is_zero() const { return abs == 0 && em == 0; }
};
struct Angle {
  double rad = 0;
};
struct Ratio {
  double v = 0;  // 1.0 is 100%
};
struct Rel {
  Length len;
  Ratio ratio;
};
struct Fr {
  double v = 0;
};

// ---- Colours ----

enum class ColorSpace : uint32_t {
  Luma = 0,
  Oklab = 1,
  Oklch = 2,
  Rgb = 3,
  LinearRgb = 4,
  Cmyk = 5,
  Hsl = 6,
  Hsv = 7,
};

// A process colour: a space and four components (luma: lightness, alpha;
// Oklch: lightness, chroma, hue, alpha; HSL/HSV: hue first).
struct ProcessColor {
  ColorSpace space = ColorSpace::Luma;
  float c[4] = {0, 1, 0, 0};
};

// The shared colorant of spot colours: an optional name ("all" or custom)
// and a fallback process colour.
class SpotColorant : public RcObject {
 public:
  enum class NameKind : uint8_t { None, All, Custom };
  NameKind name_kind = NameKind::None;
  Str name;  // for Custom
  ProcessColor fallback;
};

enum class ColorKind : uint8_t { Process = 0, Spot = 1 };

struct Color {
  ColorKind kind = ColorKind::Process;
  ProcessColor process;
  Rc<SpotColorant> colorant;  // for Spot
  double tint = 1.0;          // for Spot
};

// Canonical components shared by hashing and equality (grey repeats its
// lightness; hues wrapped into [0, 360)).
struct ColorQuad {
  float c[4];
};
ColorQuad color_components_normalized(const ProcessColor& c);
float wrap_hue(float h);
bool color_equal(const ProcessColor& a, const ProcessColor& b);
bool color_eq(const Color& a, const Color& b);
// The same colorant: names alike (both absent, both all, or equal custom
// bytes) and equal fallbacks.
bool spot_colorant_eq(const SpotColorant& a, const SpotColorant& b);

// ---- Gradients and tilings ----

struct GradientStop {
  Color color;
  Ratio offset;
};

class GradientRecord : public RcObject {
 public:
  enum class Kind : uint8_t { Linear = 0, Radial = 1, Conic = 2 };
  enum class Relative : uint8_t { Auto, Self, Parent };
  Kind kind = Kind::Linear;
  std::vector<GradientStop> stops;
  ColorSpace space = ColorSpace::Oklab;
  Rc<SpotColorant> space_colorant;  // a spot colorant used as the space
  Relative relative = Relative::Auto;
  Angle angle;                             // linear, conic
  Ratio center[2] = {{0.5}, {0.5}};        // radial, conic
  Ratio radius{0.5};                       // radial
  Ratio focal_center[2] = {{0.5}, {0.5}};  // radial
  Ratio focal_radius{0};                   // radial
  bool anti_alias = true;                  // false once made sharp
};

// The tile frame sits behind a pointer so that this header needs none of
// the frame types; no frame reads as an empty one. The frame never changes
// once made, so copies of a record (one per changed field) share it.
class TilingRecord : public RcObject {
 public:
  enum class Relative : uint8_t { Auto, Self, Parent };
  TilingRecord();
  TilingRecord(const TilingRecord&) = default;
  ~TilingRecord();
  std::shared_ptr<const Frame> frame;
  HashCell frame_hash;  // the frame's hash, empty until first hashed
  double size[2] = {0, 0};
  double spacing[2] = {0, 0};
  double offset[2] = {0, 0};
  Relative relative = Relative::Auto;
};

// ---- Symbols ----

// The static symbol tables' records, from the symbol library.
using symbols::SymbolModuleEntry;
using symbols::SymbolVariantEntry;

struct OwnedSymbolVariant {
  Str modifiers;
  Str value;
  std::optional<Str> deprecation;
};

// A symbol with applied modifiers, over a static or an owned variant list.
class SymbolRecord : public RcObject {
 public:
  const SymbolVariantEntry* static_list = nullptr;  // list kind 0 when set
  size_t static_count = 0;
  std::vector<OwnedSymbolVariant> owned;  // list kind 1
  Str applied;                            // modifier names joined by "."
  std::atomic<uint8_t> deprecation_reported{0};
  bool is_static() const { return static_list != nullptr; }
  size_t count() const { return is_static() ? static_count : owned.size(); }
};

// ---- Text and scalar payloads ----

// An exact decimal: flags hold the scale (bits 16-23) and the sign (bit 31);
// the magnitude is the 96-bit number hi:mid:lo.
struct Decimal {
  uint32_t flags = 0, lo = 0, mid = 0, hi = 0;
  static Decimal from_int(int64_t v);
  // scale from 0 to 28; magnitude below 2^96.
  static Decimal from_parts(bool negative, uint32_t scale, unsigned __int128 magnitude);
  uint32_t scale() const { return (flags >> 16) & 0xFF; }
  bool negative() const { return (flags >> 31) != 0; }
  unsigned __int128 magnitude() const {
    return (static_cast<unsigned __int128>(hi) << 64) | (static_cast<uint64_t>(mid) << 32) | lo;
  }
  std::string text() const;
};
bool decimal_equal(const Decimal& a, const Decimal& b);

// A date (kind 0), a time of day (1) or both (2). The date is packed as
// year << 13 | day of the year << 4 | leap-year flag.
struct Datetime {
  enum Kind : uint32_t { Date = 0, Time = 1, DateTime = 2 };
  uint32_t kind = Date;
  int32_t date = 0;
  uint32_t nanosecond = 0;
  uint8_t second = 0, minute = 0, hour = 0;
  static Datetime make_date(int32_t year, unsigned month, unsigned day);
  static Datetime make_time(unsigned hour, unsigned minute, unsigned second);
  static Datetime make_datetime(int32_t year, unsigned month, unsigned day, unsigned hour,
                                unsigned minute, unsigned second);
  bool has_date() const { return kind != Time; }
  bool has_time() const { return kind != Date; }
  int32_t year() const { return date >> 13; }
  unsigned ordinal() const { return (static_cast<uint32_t>(date) >> 4) & 0x1FF; }
  unsigned month() const;
  unsigned day() const;
};
bool datetime_equal(const Datetime& a, const Datetime& b);

struct Duration {
  int64_t seconds = 0;
  int32_t nanoseconds = 0;  // same sign as seconds
};

}  // namespace orvel::library
