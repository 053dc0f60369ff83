/*
 * Pins down the small text forms that the SVG output is built from: numbers, transforms and
 * definition ids. Numbers are rounded to nine decimals before their form is chosen, and a table of
 * edge cases is backed by a randomised comparison with std::to_chars. Transforms take the shortest
 * form that can express them.
 */
#include "orvel-svg/text_forms.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "support/expect.h"

namespace orvel::svg {
namespace {

TEST(SvgNumber, RoundsToNineDecimalsAndPicksTheShortestForm) {
  const double inf = std::numeric_limits<double>::infinity();
  // Rounding comes first, so 1e-10 becomes 0 and 1.5e-9 becomes 2e-9. Negative zero loses its
  // sign.
  const struct {
    double in;
    const char* out;
  } cases[] = {
      {1.0, "1"},
      {-0.0, "0"},
      {0.1 + 0.2, "0.3"},
      {1e-6, "1e-6"},
      {1e-10, "0"},
      {2.5e-7, "2.5e-7"},
      {1e19, "1e19"},
      {0.5, "0.5"},
      {12.25, "12.25"},
      {0.00012, "0.00012"},
      {-3.75, "-3.75"},
      {-42.0, "-42"},
      {148 * 360 / 127.0, "419.527559055"},
      {0.0000000015, "2e-9"},
      {std::nan(""), "NaN"},
      {inf, "inf"},
      {-inf, "-inf"},
      {9223372036854775808.0, "9.223372036854776e18"},
  };
  for (const auto& c : cases) EXPECT_EQ(svg_number(c.in), c.out) << c.in;
}

// Every value below 1e6 written from its digits alone matches the shortest
// form of the rounded value: across magnitudes, signs, and values that sit
// on and beside the ninth decimal's half.
TEST(SvgNumber, DigitsWrittenDirectlyAreTheShortestFormOfTheRoundedValue) {
  // The fixed seed makes the engine give the same sequence on every run.
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int i = 0; i < 200000; ++i) {
    const double magnitude = std::pow(10.0, -6 + 12 * unit(rng));
    double x = (i % 2 ? -1 : 1) * magnitude * unit(rng);
    // Every fifth value is snapped to nine decimals and then moved by -5e-10, 0 or 5e-10, to land
    // on or beside a rounding tie.
    if (i % 5 == 0) x = std::round(x * 1e9) / 1e9 + (i % 3 - 1) * 5e-10;
    const double r = std::round(x * 1e9) / 1e9;
    // The fixed form is no reference here: it prints a rounded -0 with its sign, and tiny values
    // in full where svg_number uses an exponent, as in 2.5e-7.
    if (r == std::trunc(r) || std::abs(r) < 1e-5) continue;
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed);
    ASSERT_EQ(svg_number(x), std::string(buf, end)) << x;
  }
}

// Rounding multiplies by 1e9, and 1e300 * 1e9 overflows a double to infinity, so such values have
// to bypass it.
TEST(SvgNumber, HugeFiniteValuesAreWrittenUnroundedRatherThanAsInfinity) {
  EXPECT_EQ(svg_number(1e300), "1e300");
  EXPECT_EQ(svg_number(-1.5e305), "-1.5e305");
  EXPECT_EQ(svg_number(std::numeric_limits<double>::max()), "1.7976931348623157e308");
}

TEST(SvgTransform, ChoosesScaleTranslateOrMatrix) {
  using library::Transform;
  // Only the translation is converted to points, 254 / 127 = 2; the other four components have no
  // unit. A scale combined with a translation needs the matrix form.
  const struct {
    Transform t;
    const char* out;
  } cases[] = {
      {{2, 0, 0, 2, 0, 0}, "scale(2)"},
      {{1, 0, 0, -1, 0, 0}, "scale(1 -1)"},
      {{1, 0, 0, 1, 254, 0}, "translate(2)"},
      {{1, 0, 0, 1, 127, 254}, "translate(1 2)"},
      {{1, 0, 0, 1, 0, 254}, "translate(0 2)"},
      {{0, 1, -1, 0, 127, 0}, "matrix(0 1 -1 0 1 0)"},
      {{2, 0, 0, 2, 127, 0}, "matrix(2 0 0 2 1 0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(svg_transform(c.t), c.out);
}

TEST(SvgTransform, ANanComponentStopsTheExport) {
  // Caught by hand because EXPECT_THROW would check the type but not the message.
  try {
    svg_transform({1, 0, 0, 1, std::nan(""), 0});
    FAIL() << "no stop";
  } catch (const support::InvariantFailure& e) {
    EXPECT_STREQ(e.what(), "float is NaN");
  }
}

TEST(DefIdText, WritesTheKeyInUpperCaseHexWithoutLeadingZeros) {
  EXPECT_EQ(def_id_text({'g', {}}), "g");
  EXPECT_EQ(def_id_text({'c', {0xabc, 0}}), "cABC");
  // The second word is the high one. Once it is not zero, the low word is padded to sixteen
  // digits, otherwise different keys could share an id.
  EXPECT_EQ(def_id_text({'g', {0x0f, 0x1}}), "g1000000000000000F");
  EXPECT_EQ(def_url({'c', {0x2a, 0}}), "url(#c2A)");
}

}  // namespace
}  // namespace orvel::svg
