#include "orvel-svg/text_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/expect.h"

namespace orvel::svg {
namespace {

TEST(SvgNumber, RoundsToNineDecimalsAndPicksTheShortestForm) {
  const double inf = std::numeric_limits<double>::infinity();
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

TEST(SvgNumber, HugeFiniteValuesAreWrittenUnroundedRatherThanAsInfinity) {
  EXPECT_EQ(svg_number(1e300), "1e300");
  EXPECT_EQ(svg_number(-1.5e305), "-1.5e305");
  EXPECT_EQ(svg_number(std::numeric_limits<double>::max()), "1.7976931348623157e308");
}

TEST(SvgTransform, ChoosesScaleTranslateOrMatrix) {
  using library::Transform;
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
  EXPECT_EQ(def_id_text({'g', {0x0f, 0x1}}), "g1000000000000000F");
  EXPECT_EQ(def_url({'c', {0x2a, 0}}), "url(#c2A)");
}

}  // namespace
}  // namespace orvel::svg
