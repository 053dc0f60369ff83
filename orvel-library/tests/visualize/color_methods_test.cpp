/*
 * Calls the native colour functions through their function records and checks the colour, text or
 * first error that comes back. Small builders make the argument values: process colours from four
 * raw components, spot colours from a colorant and a tint, angles from degrees. color_methods_call
 * runs a record on a list of name and value pairs, where a null name marks a positional argument.
 * Results then go to expect_components or expect_error. Expected spans follow the place in the
 * list: item i has its value at 10 + i and the argument as a whole at 20 + i, while kCallSpan
 * means the whole call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/visualize/color.h"
#include "orvel-library/visualize/color_constructors.h"
#include "orvel-library/visualize/color_methods.h"
#include "orvel-library/visualize/spot.h"
#include "../foundations/value_makers.h"

namespace orvel::library {
namespace {

using testing::call_native;
using testing::kCallSpan;
using testing::make_args;
using testing::outcome;

// Writes the four components as given, with no wrapping or clamping, so an out-of-range input such
// as a hue of -30 reaches the function under test. The kind stays at its default, which the tests
// need to be ColorKind::Process.
Value color_methods_process(ColorSpace space, float a, float b, float c, float d) {
  Color col;
  col.process = {space, {a, b, c, d}};
  return Value::color(col);
}
Value color_methods_rgb(float r, float g, float b, float a = 1) { return color_methods_process(ColorSpace::Rgb, r, g, b, a); }
Value color_methods_luma(float l, float a = 1) { return color_methods_process(ColorSpace::Luma, l, a, 0, 0); }
// Hue is in degrees, saturation and lightness are fractions of 1, and alpha is fixed at 1.
Value color_methods_hsl(float h, float s = 1, float l = 0.5f) { return color_methods_process(ColorSpace::Hsl, h, s, l, 1); }
// The fourth slot is the key here, not an alpha, so code that treats slot 3 as alpha for every
// space would be wrong for this one.
Value cmyk(float c, float m, float y, float k) { return color_methods_process(ColorSpace::Cmyk, c, m, y, k); }
using orvel::library::testing::ratio;
// Angle takes radians, so the factor is pi / 180: 90 degrees becomes about 1.5708.
Value color_methods_deg(double d) { return Value::angle(Angle{d * 0.017453292519943295}); }
// A colour space is named by its constructor function, so the "space" arguments below are built
// from records such as color_hsl_record().
Value color_methods_func(const FunctionRecord& f) { return Value::func_native(&f); }

// Builds a new colorant on every call. Two of them are equal in content but are different objects,
// which lets the tests tell comparison by content from comparison by pointer.
Rc<SpotColorant> color_methods_ink(const char* name = "Ink") {
  auto c = make_rc<SpotColorant>();
  c->name_kind = SpotColorant::NameKind::Custom;
  c->name = Str(name);
  c->fallback = {ColorSpace::Rgb, {0.2f, 0.4f, 0.6f, 1}};
  return c;
}
// The default argument is evaluated anew for each call, so two spot colours made this way do not
// share a colorant object.
Value color_methods_spot(double tint, Rc<SpotColorant> colorant = color_methods_ink()) {
  Color c;
  c.kind = ColorKind::Spot;
  c.colorant = std::move(colorant);
  c.tint = tint;
  return Value::color(c);
}
using orvel::library::testing::pair;

// The order of the items fixes their spans, so inserting or moving one also changes the span an
// error case must expect.
SourceResult<Value> color_methods_call(const FunctionRecord& f, std::initializer_list<std::pair<const char*, Value>> items) {
  return call_native(f, make_args(items));
}

// Success is tested before the kind, because a failed result holds no value to inspect.
Color color_of(const SourceResult<Value>& r) {
  support::expect(r && r->is(ValueKind::Color), "a colour result");
  return r->as_color();
}

// The list may be shorter than four, and components past its end go unchecked; it must not be
// longer. A wrong kind stops the helper, since the process fields mean nothing for a spot colour,
// while a wrong space still lets the components be compared and reported.
void expect_components(const SourceResult<Value>& r, ColorSpace space, std::initializer_list<float> want) {
  Color c = color_of(r);
  ASSERT_EQ(c.kind, ColorKind::Process) << outcome(r);
  EXPECT_EQ(c.process.space, space) << outcome(r);
  int i = 0;
  for (float w : want) {
    EXPECT_NEAR(c.process.c[i], w, 1e-4) << "component " << i << " of " << outcome(r);
    ++i;
  }
}

// Looks at the first diagnostic only, and not at its hints; tests that care about hints read them
// from the result themselves. The assertion comes first because error() is only meaningful on a
// failure.
void expect_error(const SourceResult<Value>& r, const std::string& message, SpanBits span) {
  ASSERT_FALSE(r) << outcome(r);
  EXPECT_EQ(r.error()[0].message.str(), message);
  EXPECT_EQ(r.error()[0].span, span);
}

// Opacify covers the given share of the distance to 1, and transparentize the same share of the
// distance to 0. A luma alpha of 0.5 opacified by 50% gives 0.5 + 0.5 * 0.5 = 0.75.
TEST(ColorAlpha, OpacifyAndTransparentizeMoveAlphaTowardTheirEnd) {
  expect_components(color_methods_call(color_opacify_record(), {{nullptr, color_methods_rgb(1, 0, 0, 0.4f)}, {nullptr, ratio(1)}}),
                    ColorSpace::Rgb, {1, 0, 0, 1});
  expect_components(color_methods_call(color_transparentize_record(), {{nullptr, color_methods_rgb(1, 0, 0, 0.4f)}, {nullptr, ratio(1)}}),
                    ColorSpace::Rgb, {1, 0, 0, 0});
  // A negative scale reverses the direction: opacifying 0.8 by -50% gives 0.8 * (1 - 0.5) = 0.4,
  // the same as transparentizing by 50%.
  auto halved = color_methods_call(color_opacify_record(), {{nullptr, color_methods_rgb(0, 1, 0, 0.8f)}, {nullptr, ratio(-0.5)}});
  auto same = color_methods_call(color_transparentize_record(), {{nullptr, color_methods_rgb(0, 1, 0, 0.8f)}, {nullptr, ratio(0.5)}});
  expect_components(halved, ColorSpace::Rgb, {0, 1, 0, 0.4f});
  EXPECT_TRUE(color_eq(color_of(halved), color_of(same)));
  // Luma keeps its alpha in the second component.
  expect_components(color_methods_call(color_opacify_record(), {{nullptr, color_methods_luma(0.3f, 0.5f)}, {nullptr, ratio(0.5)}}),
                    ColorSpace::Luma, {0.3f, 0.75f});
}

// The colour is of an accepted type and only the operation does not apply to it, so the error is
// placed on the call and not on the value at 10.
TEST(ColorAlpha, CmykAndSpotColoursHaveNoAlpha) {
  expect_error(color_methods_call(color_opacify_record(), {{nullptr, cmyk(0, 0, 0, 0)}, {nullptr, ratio(0.5)}}),
               "CMYK does not have an alpha component", kCallSpan);
  expect_error(color_methods_call(color_transparentize_record(), {{nullptr, color_methods_spot(0.5)}, {nullptr, ratio(0.5)}}),
               "spot colors do not have an alpha component", kCallSpan);
}

// Three kinds of failure use three kinds of span. A missing argument has no place of its own and
// takes the call's, a value of the wrong type is reported at that value, and a leftover is
// reported at the whole argument, here item 2 and so 22. The ratio is called factor by lighten but
// scale by opacify, which shows in the messages.
TEST(ColorArguments, SelfAndRatioAreReadBeforeLeftoversAreRejected) {
  expect_error(color_methods_call(color_lighten_record(), {}), "missing argument: self", kCallSpan);
  expect_error(color_methods_call(color_lighten_record(), {{nullptr, color_methods_rgb(1, 0, 0)}}), "missing argument: factor",
               kCallSpan);
  expect_error(color_methods_call(color_opacify_record(), {{nullptr, color_methods_rgb(1, 0, 0)}}), "missing argument: scale",
               kCallSpan);
  expect_error(color_methods_call(color_lighten_record(), {{nullptr, Value::integer(3)}, {nullptr, ratio(0.1)}}),
               "expected color, found integer", 10);
  expect_error(color_methods_call(color_darken_record(), {{nullptr, color_methods_rgb(1, 0, 0)}, {nullptr, Value::float_(0.1)}}),
               "expected ratio, found float", 11);
  expect_error(color_methods_call(color_darken_record(), {{nullptr, color_methods_rgb(1, 0, 0)}, {nullptr, ratio(0.1)}, {"x", ratio(1)}}),
               "unexpected argument: x", 22);
}

// The sum is what counts, not the sign of a single weight: no colours at all sum to 0, and 1 +
// (-1) is 0 too. No one entry is to blame, so the call's span is used.
TEST(ColorMix, WeightsMustSumAboveZero) {
  expect_error(color_methods_call(color_mix_record(), {}), "sum of weights must be positive", kCallSpan);
  expect_error(color_methods_call(color_mix_record(), {{nullptr, pair(color_methods_rgb(1, 0, 0), Value::integer(1))},
                                         {nullptr, pair(color_methods_rgb(0, 0, 1), Value::integer(-1))}}),
               "sum of weights must be positive", kCallSpan);
}

// Unlike a bad sum, a bad weight belongs to one entry, so the span is that entry's: 11 for the
// second item, 10 for the first.
TEST(ColorMix, NonFiniteWeightsFailAtTheirEntry) {
  expect_error(color_methods_call(color_mix_record(), {{nullptr, color_methods_rgb(1, 0, 0)}, {nullptr, pair(color_methods_rgb(0, 0, 1), Value::float_(NAN))}}),
               "weight must be finite", 11);
  expect_error(color_methods_call(color_mix_record(), {{nullptr, pair(color_methods_rgb(0, 0, 1), Value::float_(INFINITY))}}),
               "weight must be finite", 10);
  // Finite as a 64-bit float, infinite once narrowed for mixing.
  expect_error(color_methods_call(color_mix_record(), {{nullptr, pair(color_methods_rgb(0, 0, 1), Value::float_(1e300))}}),
               "weight must be finite", 10);
}

// An array of the wrong length gets a message about its shape, while a value that is neither
// colour nor array gets a type error. Faults inside a pair, in the colour or in the weight, are
// reported at the pair's own span.
TEST(ColorMix, EntriesAreColoursOrColourWeightPairs) {
  EcoVec<Value> three;
  three.push_back(color_methods_rgb(1, 0, 0));
  three.push_back(ratio(0.5));
  three.push_back(ratio(0.5));
  expect_error(color_methods_call(color_mix_record(), {{nullptr, color_methods_rgb(0, 0, 1)}, {nullptr, Value::array(three)}}),
               "expected a color or color-weight pair", 11);
  expect_error(color_methods_call(color_mix_record(), {{nullptr, Value::integer(1)}}),
               "expected color or array, found integer", 10);
  expect_error(color_methods_call(color_mix_record(), {{nullptr, pair(Value::integer(1), ratio(1))}}),
               "expected color, found integer", 10);
  expect_error(color_methods_call(color_mix_record(), {{nullptr, pair(color_methods_rgb(1, 0, 0), Value::str("x"))}}),
               "expected float or ratio, found string", 10);
}

// With no space named, a process colour is still converted for mixing even when it is alone, so
// red does not come back as RGB. A lone spot colour keeps its colorant and its tint.
TEST(ColorMix, OneColourComesBackInOklabAndOneSpotColourUnchanged) {
  auto one = color_methods_call(color_mix_record(), {{nullptr, color_methods_rgb(1, 0, 0)}});
  EXPECT_EQ(color_of(one).process.space, ColorSpace::Oklab);
  Color spotted = color_of(color_methods_call(color_mix_record(), {{nullptr, color_methods_spot(0.3)}}));
  ASSERT_EQ(spotted.kind, ColorKind::Spot);
  EXPECT_TRUE(spot_colorant_eq(*spotted.colorant, *color_methods_ink()));
  EXPECT_NEAR(spotted.tint, 0.3, 1e-6);
  // Two tints of one colorant mix in that colorant.
  Color both = color_of(color_methods_call(color_mix_record(), {{nullptr, color_methods_spot(0.2)}, {nullptr, color_methods_spot(0.6)}}));
  // Colours given without a weight count equally, so the tint is (0.2 + 0.6) / 2 = 0.4. The two
  // inputs carry separately built colorants, so staying in spot form depends on matching them by
  // content.
  ASSERT_EQ(both.kind, ColorKind::Spot);
  EXPECT_NEAR(both.tint, 0.4, 1e-6);
}

// Ratios serve as weights just as plain numbers do: 1 * 0.7 + 0 * 0.3, divided by a weight sum of
// 1, gives a luma of 0.7. Both inputs are opaque, so alpha stays 1.
TEST(ColorMix, WeightedEntriesAndRatioWeights) {
  auto mixed = color_methods_call(color_mix_record(), {{nullptr, pair(color_methods_luma(1), ratio(0.7))}, {nullptr, pair(color_methods_luma(0), ratio(0.3))},
                                         {"space", color_methods_func(color_luma_record())}});
  expect_components(mixed, ColorSpace::Luma, {0.7f, 1});
}

TEST(ColorMix, HueSpacesMixTwoColoursTheShortWayRound) {
  auto hsl_space = color_methods_func(color_hsl_record());
  // A plain average of 350 and 10 would be 180, on the far side of the circle. The short way
  // crosses zero, so 10 counts as 370 and the middle is (350 + 370) / 2 = 360, which is not
  // wrapped to 0.
  expect_components(color_methods_call(color_mix_record(), {{nullptr, color_methods_hsl(350)}, {nullptr, color_methods_hsl(10)}, {"space", hsl_space}}),
                    ColorSpace::Hsl, {360, 1, 0.5f, 1});
  // These hues are 90 degrees apart without crossing zero, so the plain average, 55, is already
  // the short way.
  expect_components(color_methods_call(color_mix_record(), {{nullptr, color_methods_hsl(10)}, {nullptr, color_methods_hsl(100)}, {"space", hsl_space}}),
                    ColorSpace::Hsl, {55, 1, 0.5f, 1});
  // Three hues have no single shorter arc between them, so a third colour is an error in such a
  // space.
  expect_error(color_methods_call(color_mix_record(), {{nullptr, color_methods_hsl(10)}, {nullptr, color_methods_hsl(100)}, {nullptr, color_methods_hsl(200)},
                                         {"space", color_methods_func(color_oklch_record())}}),
               "cannot mix more than two colors in a hue-based space", kCallSpan);
}

// The space argument also takes a colorant, not only a constructor function. The value itself is
// accepted here, and it is the conversion of red into it that fails.
TEST(ColorMix, AProcessColourCannotEnterASpotSpace) {
  auto r = color_methods_call(color_mix_record(), {{nullptr, color_methods_rgb(1, 0, 0)}, {"space", spot_colorant_into_value(color_methods_ink())}});
  expect_error(r, "cannot convert process color to spot colorant space", kCallSpan);
}

// Only the space is checked for red, because its components pass through Oklch and back. When HSL
// is named as the space, the hue can be followed directly: 10 + 90 = 100, with saturation and
// lightness untouched.
TEST(ColorRotate, RotatesInOklchAndReturnsTheOwnSpace) {
  auto rotated = color_methods_call(color_rotate_record(), {{nullptr, color_methods_rgb(1, 0, 0)}, {nullptr, color_methods_deg(90)}});
  EXPECT_EQ(color_of(rotated).process.space, ColorSpace::Rgb);
  expect_components(color_methods_call(color_rotate_record(), {{nullptr, color_methods_hsl(10)}, {nullptr, color_methods_deg(90)},
                                                 {"space", color_methods_func(color_hsl_record())}}),
                    ColorSpace::Hsl, {100, 1, 0.5f, 1});
}

TEST(ColorRotate, SpaceErrors) {
  // RGB is a valid space value but has no hue to turn, so the call is blamed. In the next case
  // auto is no space at all, so the error sits on that value, item 2, at 12.
  expect_error(color_methods_call(color_rotate_record(), {{nullptr, color_methods_rgb(1, 0, 0)}, {nullptr, color_methods_deg(90)}, {"space", color_methods_func(color_rgb_record())}}),
               "this color space does not support hue rotation", kCallSpan);
  expect_error(color_methods_call(color_rotate_record(), {{nullptr, color_methods_rgb(1, 0, 0)}, {nullptr, color_methods_deg(90)}, {"space", Value::auto_()}}),
               "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, or "
               "`color.hsv`, found auto",
               12);
  expect_error(color_methods_call(color_rotate_record(), {{nullptr, color_methods_spot(0.5)}, {nullptr, color_methods_deg(90)}}),
               "cannot convert process color to spot colorant space", kCallSpan);
}

// The angle is checked as an argument, so infinity is reported at its own span, 11, and not as a
// failure of the call.
TEST(ColorRotate, AnInfiniteAngleFailsAtTheArgument) {
  expect_error(color_methods_call(color_rotate_record(), {{nullptr, color_methods_rgb(1, 0, 0)}, {nullptr, Value::angle(Angle{INFINITY})}}),
               "angle must be finite", 11);
  expect_error(color_methods_call(color_rotate_record(), {{nullptr, color_methods_rgb(1, 0, 0)}}), "missing argument: angle", kCallSpan);
}

TEST(ColorNegate, ByVariant) {
  // Negating a spot colour takes the complement of its tint: 1 - 0.3 = 0.7.
  Color negated = color_of(color_methods_call(color_negate_record(), {{nullptr, color_methods_spot(0.3)}}));
  ASSERT_EQ(negated.kind, ColorKind::Spot);
  EXPECT_NEAR(negated.tint, 0.7, 1e-6);
  auto hsl_space = color_methods_func(color_hsl_record());
  // In HSL only the hue moves, by half a turn. 180 becomes 360 and is not wrapped to 0, so a check
  // for 0 would fail here.
  expect_components(color_methods_call(color_negate_record(), {{nullptr, color_methods_hsl(180)}, {"space", hsl_space}}), ColorSpace::Hsl,
                    {360, 1, 0.5f, 1});
  expect_components(color_methods_call(color_negate_record(), {{nullptr, color_methods_hsl(0)}, {"space", hsl_space}}), ColorSpace::Hsl,
                    {180, 1, 0.5f, 1});
  // Cyan, magenta and yellow are each taken from 1, but the key of 0.4 stays as it is.
  expect_components(color_methods_call(color_negate_record(), {{nullptr, cmyk(0.1f, 0.2f, 0.3f, 0.4f)}, {"space", color_methods_func(color_cmyk_record())}}),
                    ColorSpace::Cmyk, {0.9f, 0.8f, 0.7f, 0.4f});
  expect_error(color_methods_call(color_negate_record(), {{nullptr, color_methods_spot(0.3)}, {"space", color_methods_func(color_rgb_record())}}),
               "cannot convert process color to spot colorant space", kCallSpan);
}

// Saturation has no meaning for these two kinds, so both calls fail even with a valid ratio. The
// hint differs by kind and is read here because expect_error skips it.
TEST(ColorSaturation, SpotAndGreyColoursFailWithTheirHints) {
  auto r = color_methods_call(color_saturate_record(), {{nullptr, color_methods_luma(0.5f)}, {nullptr, ratio(0.5)}});
  expect_error(r, "cannot saturate grayscale color", kCallSpan);
  EXPECT_EQ(r.error()[0].hints[0].text.str(), "try converting your color to RGB first");
  auto d = color_methods_call(color_desaturate_record(), {{nullptr, color_methods_spot(0.5)}, {nullptr, ratio(0.5)}});
  expect_error(d, "cannot desaturate spot color", kCallSpan);
  EXPECT_EQ(d.error()[0].hints[0].text.str(), "try using the fallback color instead");
}

// Desaturating scales the saturation down, 0.8 * 0.5 = 0.4, and saturating closes part of the gap
// to 1, 0.8 + 0.2 * 0.5 = 0.9. The red case shows which route other spaces take: in HSV red has
// value 1, so dropping its saturation leaves white, whereas in HSL its lightness of 0.5 would
// leave mid grey.
TEST(ColorSaturation, HslChangesInPlaceOthersThroughHsv) {
  expect_components(color_methods_call(color_desaturate_record(), {{nullptr, color_methods_hsl(30, 0.8f)}, {nullptr, ratio(0.5)}}),
                    ColorSpace::Hsl, {30, 0.4f, 0.5f, 1});
  expect_components(color_methods_call(color_saturate_record(), {{nullptr, color_methods_hsl(30, 0.8f)}, {nullptr, ratio(0.5)}}),
                    ColorSpace::Hsl, {30, 0.9f, 0.5f, 1});
  // Fully desaturated red is grey in its own space.
  expect_components(color_methods_call(color_desaturate_record(), {{nullptr, color_methods_rgb(1, 0, 0)}, {nullptr, ratio(1)}}),
                    ColorSpace::Rgb, {1, 1, 1, 1});
}

// A tint is an amount of ink, so darkening raises it, 0.4 + 0.6 * 0.5 = 0.7, and lightening lowers
// it, 0.4 * 0.5 = 0.2. CMYK darkens the same way in all four components, key included, while luma
// is light and goes down: 0.8 * 0.5 = 0.4.
TEST(ColorLightness, SpotTintsAndCmyk) {
  EXPECT_NEAR(color_of(color_methods_call(color_darken_record(), {{nullptr, color_methods_spot(0.4)}, {nullptr, ratio(0.5)}})).tint, 0.7, 1e-9);
  EXPECT_NEAR(color_of(color_methods_call(color_lighten_record(), {{nullptr, color_methods_spot(0.4)}, {nullptr, ratio(0.5)}})).tint, 0.2, 1e-9);
  expect_components(color_methods_call(color_darken_record(), {{nullptr, cmyk(0, 0, 0, 0)}, {nullptr, ratio(0.5)}}),
                    ColorSpace::Cmyk, {0.5f, 0.5f, 0.5f, 0.5f});
  expect_components(color_methods_call(color_darken_record(), {{nullptr, color_methods_luma(0.8f)}, {nullptr, ratio(0.5)}}), ColorSpace::Luma,
                    {0.4f, 1});
}

TEST(ColorText, ToHexSpaceAndComponents) {
  EXPECT_EQ(outcome(color_methods_call(color_to_hex_record(), {{nullptr, color_methods_rgb(1, 0, 0)}})), "\"#ff0000\"");
  // The alpha digits appear only when alpha is not full: 254 / 255 is the nearest byte step below
  // opaque and adds "fe", while the opaque red above has six digits.
  EXPECT_EQ(outcome(color_methods_call(color_to_hex_record(), {{nullptr, color_methods_rgb(1, 0, 0, 254.0f / 255)}})), "\"#ff0000fe\"");
  auto space = color_methods_call(color_space_record(), {{nullptr, color_methods_rgb(1, 0, 0)}});
  ASSERT_TRUE(space);
  // The space is returned as the constructor function itself, so it can be passed back as a
  // "space" argument. For a spot colour it is the colorant's value instead.
  EXPECT_TRUE(value_equal(*space, color_methods_func(color_rgb_record())));
  auto spot_space = color_methods_call(color_space_record(), {{nullptr, color_methods_spot(0.5)}});
  ASSERT_TRUE(spot_space);
  EXPECT_TRUE(value_equal(*spot_space, spot_colorant_into_value(color_methods_ink())));

  // The count is the space's own components plus one for alpha where the space has it: RGB gives 4
  // or 3 and luma 2 or 1. CMYK gives 4 without any alpha, and a spot colour gives just its tint.
  struct Case {
    Value color;
    bool alpha;
    size_t count;
  } cases[] = {{color_methods_rgb(1, 0, 0), true, 4}, {color_methods_rgb(1, 0, 0), false, 3}, {cmyk(0, 0, 0, 0), false, 4},
               {color_methods_luma(0.5f), true, 2},   {color_methods_luma(0.5f), false, 1},   {color_methods_spot(0.5), false, 1}};
  for (const Case& c : cases) {
    auto r = color_methods_call(color_components_record(), {{nullptr, c.color}, {"alpha", Value::boolean(c.alpha)}});
    ASSERT_TRUE(r && r->is(ValueKind::Array)) << outcome(r);
    EXPECT_EQ(r->as_array().size(), c.count) << outcome(r);
  }
  // The stored hue is -30, and it is brought into the circle on output as 330deg. Leaving out the
  // alpha argument includes alpha, hence the fourth item.
  EXPECT_EQ(outcome(color_methods_call(color_components_record(), {{nullptr, color_methods_hsl(-30, 1, 0.5f)}})), "(330deg, 100%, 50%, 100%)");
}

}  // namespace
}  // namespace orvel::library
