/*
 * Pins the CSS text written for lengths, numbers, colours and properties. Chosen cases spell out
 * the expected string, while the number and two-term tests compare the writer with a second way of
 * getting the same text, over edge values and a repeatable pseudo-random sequence. The colour and
 * relative-length helpers put a prefix into the output and cut it off afterwards, because the
 * writers must append to the string and not replace it.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "orvel-html/css.h"
#include "orvel-library/foundations/scalars.h"
#include "orvel-utils/round.h"

using namespace orvel::library;
using orvel::html::css_color;
using orvel::html::css_length;
using orvel::html::css_rel_length;

namespace {

// Absolute lengths are held in units, not points; the bare 127 in the Sums table is one point.
constexpr double kPt = kUnitsPerPt;

// Fits the spaces with three components, where alpha comes fourth.
ProcessColor process(ColorSpace space, float a, float b, float c, float alpha) {
  return ProcessColor{space, {a, b, c, alpha}};
}

// The 7 is the length of "prefix:".
std::string color(const ProcessColor& p) {
  Color c;
  c.process = p;
  std::string out = "prefix:";
  css_color(c, out);
  return out.substr(7);
}

// Takes em before pt, while Length stores the absolute part first.
std::string rel(double ratio, double em, double pt) {
  std::string out = "x ";
  css_rel_length(Rel{Length{pt * kPt, em}, Ratio{ratio}}, out);
  return out.substr(2);
}

}  // namespace

// A part is dropped only if it equals zero before rounding, -0.0 included. The em term comes first
// and the sign of the second becomes the operator, so -3pt after 2em reads "2em - 3pt", whereas a
// leading minus stays with its number.
TEST(CssLength, Sums) {
  const std::pair<Length, std::string_view> cases[] = {
      {{0, 0}, "0"},
      {{0, -0.0}, "0"},
      {{0, 1.5}, "1.5em"},
      {{127, 0}, "1pt"},
      {{-2 * kPt, 0}, "-2pt"},
      {{12 * kPt, 1.5}, "calc(1.5em + 12pt)"},
      {{12 * kPt, -1.5}, "calc(-1.5em + 12pt)"},
      {{-3 * kPt, 2}, "calc(2em - 3pt)"},
      // Rounded to nothing, yet a term.
      {{12 * kPt, 0.00001}, "calc(0em + 12pt)"},
      {{0, -0.00001}, "-0em"},
      {{0, 1e21}, "1000000000000000000000em"},
      {{0, 0.12345}, "0.1235em"},
      {{0, -0.00005}, "-0.0001em"},  // halves away from zero
      {{0, 2.5e-5}, "0em"},
      {{0, 1.0 / 3}, "0.3333em"},
      {{kPt / 8, 0}, "0.125pt"},
  };
  for (const auto& [length, want] : cases)
    EXPECT_EQ(css_length(length), want) << length.abs << " " << length.em;
}

// The reference rounds first and then asks to_chars for the shortest fixed text of the rounded
// double.
TEST(CssLength, NumbersAreTheShortestTextOfTheRoundedValue) {
  // Numbers are written from their digits, not by the shortest-text
  // conversion: both must agree at the halves, near the powers of ten, at
  // the edge of the digit path and beyond it.
  auto shortest = [](double x, int decimals) {
    double rounded = orvel::utils::round_to_digits(x, static_cast<std::int16_t>(decimals));
    // Fixed notation writes 1e300 with 301 digits, hence the large buffer.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
    return std::string(buf, r.ptr);
  };
  std::vector<double> values = {0.0,     -0.0,     0.5,          -0.5,      2.5,
                                0.00005, -0.00004, 0.125,        0.995,     9.99995,
                                1e11,    99999999999.99995, 1e11 - 0.00005, 123456.7891,
                                1e13,    1e15,     -1e15,        1e300,     0.1 + 0.2,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  // A fixed seed gives the same values on every run, so a failure can be reproduced.
  uint64_t seed = 0x2545F4914F6CDD1Dull;
  for (int i = 0; i < 2000; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The shift leaves 53 bits and the divisor is 2^53, so `unit` lies in [0, 1) and is exact in a
    // double.
    const double unit = static_cast<double>(seed >> 11) / 9007199254740992.0;
    // Centred on zero for both signs, with exponents from -5 to 11, so magnitudes reach about
    // 5e10.
    values.push_back((unit - 0.5) * std::pow(10.0, i % 17 - 5));
  }
  for (double x : values)
    for (int decimals : {0, 1, 2, 3, 4}) {
      std::string out = "at ";
      orvel::html::css_number(out, x, decimals);
      EXPECT_EQ(out.substr(3), shortest(x, decimals)) << x << " to " << decimals;
    }
}

TEST(CssLength, TwoTermsReadAsTheSumOfTheirTerms) {
  // Two-term lengths are composed apart from the sum writer: both must give
  // the same text, signs, huge parts and a part lost to underflow included.
  auto by_sum = [](const Length& l) {
    std::string out = "calc(";
    orvel::html::CssSum sum(out);
    sum.start = out.size();
    orvel::html::css_sum_add_em(sum, l.em);
    orvel::html::css_sum_add_pt(sum, l.abs);
    return out + ")";
  };
  std::vector<Length> lengths = {{12 * kPt, 1.5},   {-12 * kPt, -1.5}, {1e300, 2},
                                 {5 * kPt, 1e21},   {1e-320, 1.5},     {-0.00001, 3},
                                 {kPt, std::numeric_limits<double>::quiet_NaN()}};
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 500; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const double a = (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5);
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    const double b = (static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5);
    // The exponents run from -2 to 16 and from -4 to 8. Their periods, 19 and 13, share no factor,
    // so the pairings repeat only after 247 steps.
    lengths.push_back({a * std::pow(10.0, i % 19 - 2), b * std::pow(10.0, i % 13 - 4)});
  }
  for (const Length& l : lengths) {
    // With a zero part css_length writes a single term without calc(), which by_sum cannot
    // produce. NaN is unequal to zero, so that case is still compared.
    if (l.em == 0 || l.abs == 0) continue;
    EXPECT_EQ(css_length(l), by_sum(l)) << l.abs << " " << l.em;
  }
}

// The opening "calc(" has to go in after "width: ", not at the start of the string. Terms keep the
// order in which they were added, here pt before em.
TEST(CssLength, SumWrapsOnlyItsOwnText) {
  std::string out = "width: ";
  orvel::html::CssSum sum(out);
  orvel::html::css_sum_add_pt(sum, 10 * kPt);
  orvel::html::css_sum_add_em(sum, 2);
  orvel::html::css_sum_finish(sum);
  EXPECT_EQ(out, "width: calc(10pt + 2em)");
}

// The order is percentage, em, pt. Percentages keep two decimals where em keeps four: a third is
// "33.33%" here but "0.3333em" above.
TEST(CssLength, RelativeLengths) {
  EXPECT_EQ(rel(0, 0, 0), "0");
  EXPECT_EQ(rel(1, 0, 0), "100%");
  EXPECT_EQ(rel(0.5, 0, 0), "50%");
  EXPECT_EQ(rel(0, -1.25, 0), "-1.25em");
  EXPECT_EQ(rel(0.1, 0, 2), "calc(10% + 2pt)");
  EXPECT_EQ(rel(0.1, 0, -2), "calc(10% - 2pt)");
  EXPECT_EQ(rel(1, 0, -2), "calc(100% - 2pt)");
  EXPECT_EQ(rel(1.0 / 3, 0, 0), "33.33%");
  EXPECT_EQ(rel(-0.5, 1, 0), "calc(-50% + 1em)");
  EXPECT_EQ(rel(0.2, 1.5, 3), "calc(20% + 1.5em + 3pt)");
}

// 128/255 is exactly the byte 80 in hex, but 0.5 would be 127.5 and has no byte. One such channel,
// alpha included, moves the whole colour to rgb() with percentages, where 128/255 reads 50.2%.
TEST(CssColor, HexAndRgb) {
  EXPECT_EQ(color(process(ColorSpace::Rgb, 1, 128 / 255.f, 0, 1)), "#ff8000");
  EXPECT_EQ(color(process(ColorSpace::Rgb, 1, 128 / 255.f, 0, 128 / 255.f)), "#ff800080");
  EXPECT_EQ(color(process(ColorSpace::Rgb, 1, 128 / 255.f, 0, 0.5f)), "rgb(100% 50.2% 0% / 50%)");
  EXPECT_EQ(color(process(ColorSpace::Rgb, 0.5f, 0.25f, 0, 1)), "rgb(50% 25% 0%)");
  EXPECT_EQ(color(process(ColorSpace::Rgb, 0, 0, 0, 0)), "#00000000");
  // Outside 0..1 is clamped; NaN counts as 0.
  EXPECT_EQ(color(process(ColorSpace::Rgb, 2, -1, std::numeric_limits<float>::quiet_NaN(), 1)),
            "#ff0000");
  // Built without process() because luma does not keep alpha in the fourth place: that value is 0
  // here, yet the colour comes out opaque.
  EXPECT_EQ(color(ProcessColor{ColorSpace::Luma, {1, 1, 0, 0}}), "#ffffff");
}

// Alpha is written only when it is not 1, and a NaN lightness becomes 0%.
TEST(CssColor, Spaces) {
  EXPECT_EQ(color(process(ColorSpace::Oklab, 0.5f, 0.1f, -0.25f, 1)), "oklab(50% 0.1 -0.25)");
  EXPECT_EQ(color(process(ColorSpace::Oklab, 0.5f, 0.1f, -0.25f, 0.5f)),
            "oklab(50% 0.1 -0.25 / 50%)");
  EXPECT_EQ(color(process(ColorSpace::LinearRgb, 1, 0.5f, 0, 1)),
            "color(srgb-linear 100% 50% 0%)");
  EXPECT_EQ(color(process(ColorSpace::Hsl, 120, 1, 0.5f, 1)), "hsl(120deg 100% 50%)");
  EXPECT_EQ(color(process(ColorSpace::Oklch, std::numeric_limits<float>::quiet_NaN(), 0.1f, 0, 1)),
            "oklch(0% 0.1 0deg)");
  // Hues are brought into the range above -180 up to and including 180: 200 - 360 gives -160, and
  // -180 itself turns into 180.
  const std::pair<float, std::string_view> hues[] = {
      {360, "0deg"}, {540, "180deg"}, {200, "-160deg"}, {-180, "180deg"}, {180, "180deg"},
      {-181, "179deg"}, {90.5f, "90.5deg"}};
  for (const auto& [hue, want] : hues)
    EXPECT_EQ(color(process(ColorSpace::Oklch, 0.7f, 0.1f, hue, 1)),
              "oklch(70% 0.1 " + std::string(want) + ")")
        << hue;
}

// Tint 1 gives the fallback unchanged and tint 0 gives white; a NaN tint counts as 0.
TEST(CssColor, SpotColoursAsTheirLightenedFallback) {
  Color spot;
  spot.kind = ColorKind::Spot;
  auto colorant = make_rc<SpotColorant>();
  colorant->fallback = process(ColorSpace::Rgb, 1, 0, 0, 1);
  spot.colorant = Rc<SpotColorant>(colorant);
  // css_color appends, so each tint needs a string of its own.
  std::string full, none, nan;
  spot.tint = 1;
  css_color(spot, full);
  EXPECT_EQ(full, "#ff0000");
  spot.tint = 0;
  css_color(spot, none);
  EXPECT_EQ(none, "#ffffff");
  spot.tint = std::nan("");
  css_color(spot, nan);
  EXPECT_EQ(nan, "#ffffff");
}

// Setting a name again replaces its value, so four calls leave three entries. The list is ordered
// by name, not by insertion: "list-style-type" was set first but comes last.
TEST(CssProperties, StaticAndImageRendering) {
  Properties css;
  orvel::html::css_set_static(css, "list-style-type", "none");
  orvel::html::css_set_static(css, "list-style-type", "disc");
  orvel::html::css_set_static(css, "font-variant-caps", "all-small-caps");
  orvel::html::css_set_image_rendering(css, "pixelated");
  ASSERT_EQ(css.list.size(), 3u);
  EXPECT_EQ(css.list[0].name, "font-variant-caps");
  EXPECT_EQ(css.list[1].name, "image-rendering");
  EXPECT_EQ(css.list[2].name, "list-style-type");
  EXPECT_EQ(css.list[2].value, "disc");
}
