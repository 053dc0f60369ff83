// What the font book knows of one face: its family, variant, flags,
// variation axes and the characters it covers.
//
// A FontInfo is plain data, made once per face when a font book is built and
// never changed afterwards. Coverage is a list of run lengths from U+0000,
// alternating not covered and covered (the first run is not covered); code
// points past the last run are not covered. Axis values are in the axis' own
// units; `find_variation_axes` picks out the registered axes by tag, the last
// axis of a tag winning when a font repeats one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::library {

enum class FontStyle : uint8_t { Normal = 0, Italic = 1, Oblique = 2 };

struct FontVariant {
  FontStyle style = FontStyle::Normal;
  uint16_t weight = 400;    // 100..900 when requested; any value a font declares
  uint16_t stretch = 1000;  // thousandths of the normal width
  friend bool operator==(const FontVariant&, const FontVariant&) = default;
};

// Bits of FontInfo::flags.
inline constexpr uint32_t kFontMonospace = 1;
inline constexpr uint32_t kFontSerif = 2;
inline constexpr uint32_t kFontMath = 4;
inline constexpr uint32_t kFontVariable = 8;

// A four-byte OpenType tag as a big-endian number: 'wght' is 0x77676874.
constexpr uint32_t font_tag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
         uint32_t(uint8_t(t[2])) << 8 | uint32_t(uint8_t(t[3]));
}

struct VariationAxis {
  uint32_t tag = 0;
  float min = 0;
  float max = 0;
  float def = 0;
  friend bool operator==(const VariationAxis&, const VariationAxis&) = default;
};

// Pointers into the axis list they were found in (null when absent).
struct VariationAxes {
  const VariationAxis* ital = nullptr;
  const VariationAxis* slnt = nullptr;
  const VariationAxis* wght = nullptr;
  const VariationAxis* wdth = nullptr;
  const VariationAxis* opsz = nullptr;
};
VariationAxes find_variation_axes(const std::vector<VariationAxis>& axes);

struct CodePointRange {
  char32_t first = 0;
  char32_t last = 0;  // inclusive
  friend bool operator==(const CodePointRange&, const CodePointRange&) = default;
};

struct Coverage {
  std::vector<uint32_t> runs;

  // Runs for any list of inclusive ranges (unsorted, overlapping or
  // touching ranges allowed).
  static Coverage from_ranges(std::vector<CodePointRange> ranges);
  friend bool operator==(const Coverage&, const Coverage&) = default;
};

// Walks the runs; sums in 64 bits so that a hostile list cannot wrap.
bool coverage_contains(const Coverage& coverage, char32_t c);

struct FontInfo {
  std::string family;  // as the font gives it, not lower-cased
  FontVariant variant;
  uint32_t flags = 0;
  std::vector<VariationAxis> axes;
  Coverage coverage;
};

}  // namespace orvel::library
