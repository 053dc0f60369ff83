#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../../src/visualize/srgb_pow.h"
#include "orvel-library/visualize/color.h"

namespace orvel::library {
namespace {

ProcessColor pc(ColorSpace s, float a, float b, float c, float d) { return {s, {a, b, c, d}}; }

// Within two float steps of the double reference; exact where the reference
// is a clamp bound or zero.
::testing::AssertionResult close(const ProcessColor& got, const double (&want)[4], int n = 4) {
  for (int i = 0; i < n; ++i) {
    double w = want[i];
    double g = got.c[i];
    float wf = static_cast<float>(w);
    double ulp = std::nextafter(std::fabs(wf), std::numeric_limits<float>::infinity()) -
                 std::fabs(wf);
    bool exact = w == 0 || w == 1;
    if (exact ? g != w : std::fabs(g - w) > 2 * ulp)
      return ::testing::AssertionFailure()
             << "component " << i << ": got " << g << ", want " << w;
  }
  return ::testing::AssertionSuccess();
}

// Double-precision references of the formulas the converters follow.
double color_convert_decode(double x) { return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); }
double encode(double x) { return x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055; }

std::vector<double> ref_srgb_to_oklab(double r, double g, double b) {
  r = color_convert_decode(r), g = color_convert_decode(g), b = color_convert_decode(b);
  double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

TEST(ColorHex, ParsesShortLongAndAlphaForms) {
  struct Case {
    std::string_view text;
    double want[4];
  } cases[] = {
      {"#0f0", {0, 1, 0, 1}},
      {"#0f08", {0, 1, 0, 136.0 / 255}},
      {"ABCDEF", {171.0 / 255, 205.0 / 255, 239.0 / 255, 1}},
      {"#ff000080", {1, 0, 0, 128.0 / 255}},
  };
  for (const Case& c : cases) {
    auto r = parse_hex_color(c.text);
    ASSERT_TRUE(r) << c.text;
    EXPECT_EQ(r->space, ColorSpace::Rgb);
    EXPECT_TRUE(close(*r, c.want)) << c.text;
  }
}

// Every character, as the three digits of a short form: the hexadecimal
// ones give their value times 17 over 255 exactly as the float division
// rounds it, every other one is refused; and every byte of a long form.
TEST(ColorHex, EveryCharacterAndByteParsesAsItsDivision) {
  volatile float full = 255;  // divided at run time, as the parse once did
  for (int ch = 0; ch < 256; ++ch) {
    const std::string text(3, static_cast<char>(ch));
    auto r = parse_hex_color(text);
    const bool hex = std::isxdigit(ch) != 0;
    ASSERT_EQ(static_cast<bool>(r), hex) << ch;
    if (!hex) continue;
    const int digit = std::stoi(std::string(1, static_cast<char>(ch)), nullptr, 16);
    EXPECT_EQ(std::bit_cast<uint32_t>(r->c[0]),
              std::bit_cast<uint32_t>(static_cast<float>(digit * 17) / full))
        << ch;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int b = 0; b < 256; ++b) {
    const std::string pair{kDigits[b >> 4], kDigits[b & 15]};
    auto r = parse_hex_color("#" + pair + pair + pair + pair);
    ASSERT_TRUE(r) << b;
    for (float c : r->c)
      EXPECT_EQ(std::bit_cast<uint32_t>(c), std::bit_cast<uint32_t>(static_cast<float>(b) / full))
          << b;
  }
}

TEST(ColorHex, RefusesBadTexts) {
  struct Case {
    std::string_view text, message;
  } cases[] = {
      {"#", "color string has wrong length"},
      {"", "color string has wrong length"},
      {"12345", "color string has wrong length"},
      {"#1234567", "color string has wrong length"},
      {"##fff", "color string contains non-hexadecimal letters"},
      {"ggg", "color string contains non-hexadecimal letters"},
      {"\xc3\xa9"
       "12",
       "color string contains non-hexadecimal letters"},
      // Letters are checked before the length.
      {"12345g", "color string contains non-hexadecimal letters"},
  };
  for (const Case& c : cases) {
    auto r = parse_hex_color(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error()[0].view(), c.message) << c.text;
  }
}

// A non-digit anywhere in a text of any length, alpha digits included,
// is refused as a letter, with or without the hash.
TEST(ColorHex, RefusesANonDigitAtEveryPlaceOfEveryLength) {
  for (size_t length = 1; length <= 9; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (char bad : {'g', '#', '\0', '\xff'}) {
        std::string text(length, 'a');
        text[at] = bad;
        for (const std::string& form : {text, "#" + text}) {
          if (form[0] == '#' && form.size() == length) continue;  // a leading hash is the prefix
          auto r = parse_hex_color(form);
          ASSERT_FALSE(r) << form;
          EXPECT_EQ(r.error()[0].view(), "color string contains non-hexadecimal letters") << form;
        }
      }
    }
  }
}

TEST(ColorHex, WritesBytesRoundedHalfToEven) {
  struct Case {
    ProcessColor color;
    std::string_view hex;
  } cases[] = {
      {pc(ColorSpace::Rgb, 1, 2 / 3.0f, 0.196f, 1), "#ffaa32"},
      {pc(ColorSpace::Rgb, 2 / 255.0f, 3 / 255.0f, 4 / 255.0f, 254 / 255.0f), "#020304fe"},
      // 0.999 * 255 rounds to 255: opaque, so no alpha digits.
      {pc(ColorSpace::Rgb, 0, 0, 0, 0.999f), "#000000"},
      // 0.5 * 255 = 127.5 goes to the even 128; half a step lower to 127.
      {pc(ColorSpace::Rgb, 0.5f, 0.5f - 0.5f / 255, 0, 1), "#807f00"},
      // Out of range values cap at 255 and floor at 0.
      {pc(ColorSpace::Rgb, 2, -1, 0, 1), "#ff0000"},
      {pc(ColorSpace::Luma, 0.5f, 1, 0, 0), "#808080"},
  };
  for (const Case& c : cases) EXPECT_EQ(color_to_hex(c.color), c.hex);
}

TEST(ColorConvert, TableAgainstDoubleReferences) {
  std::vector<double> red_lab = ref_srgb_to_oklab(1, 0, 0);
  double y_half = color_convert_decode(0.5);
  struct Case {
    const char* what;
    ProcessColor got;
    double want[4];
  } cases[] = {
      {"luma to rgb", color_to_srgb(pc(ColorSpace::Luma, 0.5f, 0.25f, 0, 0)), {0.5, 0.5, 0.5, 0.25}},
      {"luma to hsl", color_to_hsl(pc(ColorSpace::Luma, 0.5f, 1, 0, 0)), {0, 0, 0.5, 1}},
      {"rgb alpha to luma is opaque",
       color_to_luma(pc(ColorSpace::Rgb, 0.5f, 0.5f, 0.5f, 0.5f)),
       {encode(color_convert_decode(0.5) * (0.2126729 + 0.7151522 + 0.072175)), 1, 0, 0}},
      {"luma to luma keeps alpha", color_to_luma(pc(ColorSpace::Luma, 0.3f, 0.4f, 0, 0)),
       {0.3, 0.4, 0, 0}},
      {"hue stays below zero", color_to_hsl(pc(ColorSpace::Rgb, 1, 0, 0.5f, 1)), {-30, 1, 0.5, 1}},
      {"hsl hue 400 is 40", color_to_srgb(pc(ColorSpace::Hsl, 400, 1, 0.5f, 1)),
       {1, 40.0 / 60, 0, 1}},
      {"hsl hue -30 is 330", color_to_srgb(pc(ColorSpace::Hsl, -30, 1, 0.5f, 1)), {1, 0, 0.5, 1}},
      {"negative chroma reads 0", color_to_srgb(pc(ColorSpace::Oklch, 0.5f, -0.2f, 40, 1)),
       {encode(0.125), encode(0.125), encode(0.125), 1}},
      {"grey oklab has hue 0", color_to_oklch(pc(ColorSpace::Oklab, 0, 0, 0, 1)), {0, 0, 0, 1}},
      {"rgb black to cmyk", color_to_cmyk(pc(ColorSpace::Rgb, 0, 0, 0, 1)), {0, 0, 0, 1}},
      {"rgb white to cmyk", color_to_cmyk(pc(ColorSpace::Rgb, 1, 1, 1, 1)), {0, 0, 0, 0}},
      {"luma black to cmyk", color_to_cmyk(pc(ColorSpace::Luma, 0, 1, 0, 0)),
       {0.75, 0.68, 0.67, 0.90}},
      {"rgb to cmyk unclamped", color_to_cmyk(pc(ColorSpace::Rgb, 0.5f, 0.25f, 0, 1)),
       {0, 0.5, 1, 0.5}},
      {"luma to linear", color_to_linear_rgb(pc(ColorSpace::Luma, 0.5f, 1, 0, 0)),
       {y_half, y_half, y_half, 1}},
      {"linear stays unclamped into srgb", color_to_srgb(pc(ColorSpace::LinearRgb, -0.5f, 2, 0, 1)),
       {12.92 * -0.5, encode(2), 0, 1}},
      {"hsv to hsl", color_to_hsl(pc(ColorSpace::Hsv, 120, 1, 1, 0.5f)), {120, 1, 0.5, 0.5}},
      {"hsl to hsv", color_to_hsv(pc(ColorSpace::Hsl, 120, 1, 0.5f, 1)), {120, 1, 1, 1}},
      {"rgb to hsv", color_to_hsv(pc(ColorSpace::Rgb, 0, 0.5f, 1, 1)), {210, 1, 1, 1}},
      {"lighten rgb", color_lighten_by(pc(ColorSpace::Rgb, 0.2f, 0.2f, 0.2f, 0.5f), 0.5),
       {0.6, 0.6, 0.6, 0.5}},
      {"darken rgb", color_lighten_by(pc(ColorSpace::Rgb, 0.2f, 0.2f, 0.2f, 1), -0.5),
       {0.1, 0.1, 0.1, 1}},
      {"lighten cmyk halves", color_lighten_by(pc(ColorSpace::Cmyk, 0.2f, 0.4f, 0.6f, 0.8f), 0.5),
       {0.1, 0.2, 0.3, 0.4}},
      {"darken cmyk doubles, clamped",
       color_lighten_by(pc(ColorSpace::Cmyk, 0.2f, 0.4f, 0.6f, 0.8f), -1), {0.4, 0.8, 1, 1}},
      {"lighten oklch moves only L",
       color_lighten_by(pc(ColorSpace::Oklch, 0.5f, 0.2f, 400, 0.5f), 0.5), {0.75, 0.2, 400, 0.5}},
      {"lighten hsl moves only lightness",
       color_lighten_by(pc(ColorSpace::Hsl, 30, 0.5f, 0.5f, 1), 1), {30, 0.5, 1, 1}},
  };
  for (const Case& c : cases) EXPECT_TRUE(close(c.got, c.want)) << c.what;

  ProcessColor lab = color_to_oklab(pc(ColorSpace::Rgb, 1, 0, 0, 1));
  EXPECT_NEAR(lab.c[0], 0.627955, 1e-5);
  EXPECT_NEAR(lab.c[1], 0.224863, 1e-5);
  EXPECT_NEAR(lab.c[2], 0.125846, 1e-5);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(lab.c[i], red_lab[i], 1e-6);
  // Back to sRGB within rounding, clamped into range.
  ProcessColor back = color_to_srgb(lab);
  EXPECT_NEAR(back.c[0], 1, 1e-5);
  EXPECT_NEAR(back.c[1], 0, 1e-5);
  EXPECT_NEAR(back.c[2], 0, 1e-5);
}

// HSL and HSV to sRGB as the formula reads, every step in float: h' =
// h − 360·⌊h / 360⌋, the sector h' / 60 (0 where h' lands on 360 or is
// subnormal), x = chroma · (1 − |sector mod 2 − 1|), clamped.
std::array<float, 3> ref_hue_to_srgb(float h, float chroma, float m) {
  float hp = h - 360.0f * std::floor(h / 360.0f);
  float sector = (hp >= 360.0f || std::fpclassify(hp) == FP_SUBNORMAL) ? 0.0f : hp / 60.0f;
  float x = chroma * (1.0f - std::fabs(sector - 2.0f * std::floor(sector / 2.0f) - 1.0f));
  int k = sector >= 0 && sector < 6 ? static_cast<int>(sector) : 5;
  const float v[3] = {chroma, x, 0};
  const int r[] = {0, 1, 2, 2, 1, 0}, g[] = {1, 0, 0, 1, 2, 2}, b[] = {2, 2, 1, 0, 0, 1};
  auto clamp = [](float c) { return std::min(std::max(c, 0.0f), 1.0f); };
  return {clamp(v[r[k]] + m), clamp(v[g[k]] + m), clamp(v[b[k]] + m)};
}

// Every hue gives the formula's bits: zeros of both signs, subnormals, the
// floats around each sector's end and around 360, hues beyond a turn either
// way, and a sample of every float hue up to 2^10 in size.
TEST(ColorConvert, HueSectorsGiveTheFormulasBits) {
  std::vector<float> hues = {-0.0f, 0.0f, 0x1p-149f, 0x1p-126f, -0x1p-149f, 1e-30f, 360.0f,
                             0x1.67fffep8f, 0x1.680002p8f, -30.0f, -360.0f, 750.0f, 1e7f, -1e7f};
  for (float end : {60.0f, 120.0f, 180.0f, 240.0f, 300.0f})
    for (float h : {std::nextafter(end, 0.0f), end, std::nextafter(end, 400.0f)}) hues.push_back(h);
  const uint32_t top = std::bit_cast<uint32_t>(1024.0f);
  for (uint32_t b = 0; b <= top; b += 4099) {
    hues.push_back(std::bit_cast<float>(b));
    hues.push_back(-std::bit_cast<float>(b));
  }
  for (float h : hues) {
    const float s = 0.8f, l = 0.3f, v = 0.7f;
    const float hsl_chroma = (1.0f - std::fabs(2.0f * l - 1.0f)) * s, hsv_chroma = v * s;
    const std::array<float, 3> want[2] = {ref_hue_to_srgb(h, hsl_chroma, l - hsl_chroma / 2.0f),
                                          ref_hue_to_srgb(h, hsv_chroma, v - hsv_chroma)};
    const ProcessColor got[2] = {color_to_srgb(pc(ColorSpace::Hsl, h, s, l, 1)),
                                 color_to_srgb(pc(ColorSpace::Hsv, h, s, v, 1))};
    for (int space = 0; space < 2; ++space)
      for (int i = 0; i < 3; ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(got[space].c[i]), std::bit_cast<uint32_t>(want[space][i]))
            << (space ? "hsv" : "hsl") << " hue " << std::hexfloat << h << " channel " << i;
  }
}

TEST(ColorConvert, UnchangedInTheirOwnSpace) {
  // Hues and out-of-range values stay as stored in their own space.
  ProcessColor colors[] = {
      pc(ColorSpace::Rgb, 2, -1, 0.5f, 1),     pc(ColorSpace::LinearRgb, 2, -1, 0.5f, 1),
      pc(ColorSpace::Oklab, 0.5f, 3, -3, 1),   pc(ColorSpace::Oklch, 0.5f, 0.1f, 400, 1),
      pc(ColorSpace::Hsl, -30, 0.5f, 0.5f, 1), pc(ColorSpace::Hsv, 720, 0.5f, 0.5f, 1),
      pc(ColorSpace::Cmyk, 0.1f, 0.2f, 0.3f, 0.4f),
  };
  ProcessColor (*same[])(const ProcessColor&) = {color_to_srgb, color_to_linear_rgb,
                                                  color_to_oklab, color_to_oklch,
                                                  color_to_hsl,  color_to_hsv,
                                                  color_to_cmyk};
  for (size_t i = 0; i < std::size(colors); ++i) {
    ProcessColor out = same[i](colors[i]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out.c[k], colors[i].c[k]) << i;
  }
}

TEST(ColorConvert, DispatchesToTheSpaceOfEachTarget) {
  ProcessColor c = pc(ColorSpace::Hsl, 200, 0.5f, 0.4f, 0.8f);
  ColorSpace want[] = {ColorSpace::Oklab, ColorSpace::Oklch, ColorSpace::Rgb, ColorSpace::Luma,
                       ColorSpace::LinearRgb, ColorSpace::Hsl, ColorSpace::Hsv, ColorSpace::Cmyk};
  for (int i = 0; i < kProcessSpaces; ++i) {
    auto space = static_cast<ProcessSpace>(i);
    EXPECT_EQ(process_color_to_space(c, space).space, want[i]);
    EXPECT_EQ(variant_of(space), want[i]);
    EXPECT_EQ(process_space_of(want[i]), space);
  }
  EXPECT_EQ(process_space_debug_name(ProcessSpace::D65Gray), "D65Gray");
  EXPECT_EQ(process_space_debug_name(ProcessSpace::Srgb), "Srgb");
}

TEST(ColorConvert, NoNaNFromHugeOrNaNComponents) {
  float big = 3e38f;
  float nan = std::numeric_limits<float>::quiet_NaN();
  ProcessColor inputs[] = {
      pc(ColorSpace::Oklab, 0.5f, big, -big, 1),  // cubes give inf - inf
      pc(ColorSpace::Oklch, 0.5f, nan, 30, 1),
      pc(ColorSpace::Oklch, 0.5f, 0.2f, std::numeric_limits<float>::infinity(), 1),
      pc(ColorSpace::Hsv, nan, 1, 1, 1),
      pc(ColorSpace::Cmyk, nan, 0, 0, 0),
  };
  for (const ProcessColor& c : inputs)
    for (int s = 0; s < kProcessSpaces; ++s) {
      ProcessColor out = process_color_to_space(c, static_cast<ProcessSpace>(s));
      for (float x : out.c) EXPECT_FALSE(std::isnan(x)) << s;
    }
}

TEST(ColorSpaces, SpotColoursThroughTheirFallback) {
  auto colorant = make_rc<SpotColorant>();
  colorant->name_kind = SpotColorant::NameKind::Custom;
  colorant->name = "Ink";
  colorant->fallback = pc(ColorSpace::Cmyk, 0.2f, 0.4f, 0.6f, 0.8f);
  Color spot;
  spot.kind = ColorKind::Spot;
  spot.colorant = colorant;

  spot.tint = 1;
  auto full = color_to_space(spot, {ProcessSpace::Cmyk, {}});
  ASSERT_TRUE(full);
  EXPECT_TRUE(close(full->process, {0.2, 0.4, 0.6, 0.8}));
  spot.tint = 0;
  auto none = color_to_space(spot, {ProcessSpace::Cmyk, {}});
  ASSERT_TRUE(none);
  EXPECT_TRUE(close(none->process, {0, 0, 0, 0}));

  // The own colorant keeps the colour (tint included); an equal copy counts.
  auto copy = make_rc<SpotColorant>();
  copy->name_kind = SpotColorant::NameKind::Custom;
  copy->name = "Ink";
  copy->fallback = colorant->fallback;
  spot.tint = 0.3;
  auto same = color_to_space(spot, {ProcessSpace::Oklab, copy});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->tint, 0.3);
  EXPECT_EQ(same->colorant.get(), colorant.get());

  auto other = make_rc<SpotColorant>();
  other->name_kind = SpotColorant::NameKind::Custom;
  other->name = "Ink";
  other->fallback = pc(ColorSpace::Rgb, 1, 0, 0, 1);
  auto differs = color_to_space(spot, {ProcessSpace::Oklab, other});
  ASSERT_FALSE(differs);
  ASSERT_EQ(differs.error().size(), 3u);
  EXPECT_EQ(differs.error()[0].view(), "cannot convert spot color to different spot colorant");
  EXPECT_EQ(differs.error()[1].view(), "colorant of the color is `Ink`");
  EXPECT_EQ(differs.error()[2].view(), "colorant of the color space is `Ink`");

  Color process;
  process.process = pc(ColorSpace::Rgb, 1, 0, 0, 1);
  auto refused = color_to_space(process, {ProcessSpace::Oklab, make_rc<SpotColorant>()});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error()[0].view(), "cannot convert process color to spot colorant space");
  EXPECT_EQ(refused.error()[1].view(), "process color cannot be expressed in spot colorant `none`");
  EXPECT_EQ(refused.error()[2].view(), "try converting the spot color to the process space instead");
}

// The decode of every byte level b / 255 (the channels of colours from
// hexadecimal texts and byte components), of its neighbouring floats and of
// -0 is the transfer formula's: a wrong entry or a level matched too
// loosely shows as changed bits.
TEST(ColorConvert, ByteLevelsDecodeAsTheFormula) {
  auto formula = [](float x) {
    float y = x <= 0.04045f ? x * 0.07739938f : std::pow(std::fma(x, 0.94786727f, 0.0521327f), 2.4f);
    return std::min(std::max(y, 0.0f), 1.0f);
  };
  std::vector<float> inputs = {-0.0f, 0x1p-149f, -0x1p-149f};
  for (int b = 0; b < 256; ++b) {
    const float level = static_cast<float>(b) / 255.0f;
    for (float x : {std::nextafter(level, -1.0f), level, std::nextafter(level, 2.0f)}) inputs.push_back(x);
  }
  for (float x : inputs) {
    const ProcessColor got = color_to_linear_rgb(pc(ColorSpace::Rgb, x, x, x, 1));
    ASSERT_EQ(std::bit_cast<uint32_t>(got.c[0]), std::bit_cast<uint32_t>(formula(x))) << std::hexfloat << x;
  }
}

// Channels beyond the byte levels, out of range included, decode as the
// transfer formula: sRGB reaches Oklab through the decode and the same
// steps linear RGB takes, so an sRGB colour converts as the linear colour
// of its formula's decodes, bit for bit. The floats around 2 (where the
// affine step leaves the power's table) and up to 4 show a decode split at
// the wrong point.
TEST(ColorConvert, ChannelsBeyondTheByteLevelsDecodeAsTheFormula) {
  auto formula = [](float x) {
    return x <= 0.04045f ? x * 0.07739938f : std::pow(std::fma(x, 0.94786727f, 0.0521327f), 2.4f);
  };
  std::vector<float> inputs = {0.04045f, std::nextafter(0.04045f, 1.0f), 1.0f, 1.95f, 2.0f,
                               std::nextafter(2.0f, 0.0f), std::nextafter(2.0f, 4.0f), -0.5f};
  const uint32_t lo = std::bit_cast<uint32_t>(0.04f), hi = std::bit_cast<uint32_t>(4.0f);
  for (uint32_t b = lo; b <= hi; b += 997) inputs.push_back(std::bit_cast<float>(b));
  for (float x : inputs) {
    const ProcessColor got = color_to_oklab(pc(ColorSpace::Rgb, x, x, x, 1));
    const float d = formula(x);
    const ProcessColor want = color_to_oklab(pc(ColorSpace::LinearRgb, d, d, d, 1));
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(got.c[i]), std::bit_cast<uint32_t>(want.c[i]))
          << std::hexfloat << x << " component " << i;
  }
}

// The greys of every byte level convert to Oklab as the neighbouring float
// does (which no level matches), to within the neighbours' own difference,
// far below a level's step; and their Oklch is that Oklab's lightness,
// the C library's hypotenuse and arctangent of a and b, and their alpha: a
// grey taken from the wrong level, or a polar value from the wrong
// components, shows.
TEST(ColorConvert, ByteLevelGreysConvertAsTheirNeighbours) {
  auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
  for (int b = 0; b < 256; ++b) {
    const float level = static_cast<float>(b) / 255.0f;
    const float neighbour = std::nextafter(level, b == 255 ? 0.0f : 2.0f);
    const ProcessColor lab = color_to_oklab(pc(ColorSpace::Luma, level, 0.5f, 0, 0));
    const ProcessColor near = color_to_oklab(pc(ColorSpace::Luma, neighbour, 0.5f, 0, 0));
    for (int i = 0; i < 3; ++i) ASSERT_NEAR(lab.c[i], near.c[i], 1e-5) << "level " << b << " component " << i;
    EXPECT_EQ(lab.c[3], 0.5f) << "level " << b;
    const ProcessColor lch = color_to_oklch(pc(ColorSpace::Luma, level, 0.5f, 0, 0));
    const float hue = (std::atan2(-lab.c[2], -lab.c[1]) + 3.14159265358979f) * 57.29578f;
    EXPECT_EQ(lch.space, ColorSpace::Oklch);
    EXPECT_EQ(bits(lch.c[0]), bits(lab.c[0])) << "level " << b;
    EXPECT_EQ(bits(lch.c[1]), bits(std::hypot(lab.c[1], lab.c[2]))) << "level " << b;
    EXPECT_EQ(bits(lch.c[2]), bits(hue)) << "level " << b;
    EXPECT_EQ(lch.c[3], 0.5f) << "level " << b;
  }
}

// An Oklch hue is (atan2(-b, -a) + pi) in degrees with the C library's
// arctangent, bit for bit, for components of every kind: zeros of both
// signs, subnormals, infinities, a = -1, magnitudes 2^60 apart and beyond,
// and random pairs of nearby and of any magnitudes. A NaN hue reads 0. The
// chroma beside it is the C library's hypotenuse, a NaN one 0.
TEST(ColorConvert, HueIsTheCLibrarysArctangentInDegrees) {
  auto want = [](float a, float b) {
    const float h = (std::atan2(-b, -a) + 3.14159265358979f) * 57.29578f;
    return std::isnan(h) ? 0.0f : h;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float special[] = {0.0f,   -0.0f,  1.0f,      -1.0f,     inf,      -inf,       std::nanf(""),
                           1e-45f, -1e-45f, 0x1p-126f, 3e38f,    -3e38f,   0.5f,       0x1p-60f,
                           0x1p60f, 0x1p61f, 0x1p-61f, -0x1p61f, 0x1.fffffep-61f, 1e20f};
  std::vector<std::array<float, 2>> pairs;
  for (float a : special)
    for (float b : special) pairs.push_back({a, b});
  std::mt19937_64 rng(20261220);
  auto pick = [&]() -> float {
    const std::uint64_t r = rng();
    if (r & 1) return std::bit_cast<float>(static_cast<uint32_t>(r >> 32));
    const float unit = static_cast<float>(static_cast<int32_t>(r >> 32)) / 2147483648.0f;
    return std::ldexp(unit, static_cast<int>((r >> 8) % 140) - 70);
  };
  for (int i = 0; i < 200000; ++i) pairs.push_back({pick(), pick()});
  for (auto [a, b] : pairs) {
    const ProcessColor got = color_to_oklch(pc(ColorSpace::Oklab, 0.5f, a, b, 1));
    ASSERT_EQ(std::bit_cast<uint32_t>(got.c[2]), std::bit_cast<uint32_t>(want(a, b)))
        << std::hexfloat << "a " << a << " b " << b;
    const float chroma = std::hypot(a, b);
    ASSERT_EQ(std::bit_cast<uint32_t>(got.c[1]), std::bit_cast<uint32_t>(std::isnan(chroma) ? 0.0f : chroma))
        << std::hexfloat << "chroma of a " << a << " b " << b;
  }
}

TEST(ColorConvert, TransferPowersGiveTheCLibrarysBits) {
  // A sample of every float the two powers meet and around their range's
  // ends; a wrong coefficient shows as a changed last bit.
  struct Power {
    float a;
    const srgb_pow::PowLookup& table;
  };
  for (Power p : {Power{0.41666666f, srgb_pow::kPowEncode}, Power{2.4f, srgb_pow::kPowDecode}}) {
    const uint32_t lo = std::bit_cast<uint32_t>(0x1p-11f), hi = std::bit_cast<uint32_t>(2.5f);
    for (uint32_t b = lo; b <= hi; b += 61) {
      const float x = std::bit_cast<float>(b);
      ASSERT_EQ(std::bit_cast<uint32_t>(srgb_pow::pow_by_table(x, p.a, p.table)),
                std::bit_cast<uint32_t>(std::pow(x, p.a)))
          << std::hexfloat << x << " ^ " << p.a;
    }
    for (float x : {0.0f, 0x1p-10f, 1.0f, 0x1.fffffep0f, 2.0f, -0.5f})
      EXPECT_EQ(std::bit_cast<uint32_t>(srgb_pow::pow_by_table(x, p.a, p.table)),
                std::bit_cast<uint32_t>(std::pow(x, p.a)))
          << std::hexfloat << x;
  }
}

}  // namespace
}  // namespace orvel::library
