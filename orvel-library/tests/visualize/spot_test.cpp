/*
 * Checks spot colorants, the tinted colours made from them, and the debug text of colours, colour
 * spaces and gradient stops. A colorant is built by calling the native constructor with a name and
 * a fallback colour, and a second native call gives it a tint. Results are compared through
 * printed text, equality and hashes, or by looking into the colorant the value holds. The debug
 * tests skip the native calls and write into a string through a formatter.
 */
#include <gtest/gtest.h>

#include <string>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/visualize/color.h"
#include "orvel-library/visualize/color_debug.h"
#include "orvel-library/visualize/spot.h"

namespace orvel::library {
namespace {

using testing::call_native;
using testing::make_args;
using testing::outcome;

Value spot_rgb(float r, float g, float b) {
  Color c;
  c.process = {ColorSpace::Rgb, {r, g, b, 1}};
  return Value::color(c);
}

// Both arguments are positional, so an error about the name's value is reported at @10 and one
// about the fallback's value at @11.
SourceResult<Value> spot_spot(Value name, Value fallback) {
  return call_native(spot_colorant_constructor(), make_args({{nullptr, name}, {nullptr, fallback}}));
}

// Returns a reference into the colorant held by the result, so the result must stay alive while
// the reference is used. Callers keep it in a named variable instead of passing a temporary.
const SpotColorant& colorant_of(const SourceResult<Value>& r) {
  support::expect(r && dyn_cast<SpotColorantValue>(*r), "a spot colorant");
  return *dyn_cast<SpotColorantValue>(*r)->colorant;
}

TEST(SpotColorant, NamesAllCustomAndNone) {
  struct Case {
    Value name;
    SpotColorant::NameKind kind;
    std::string_view text;
  } cases[] = {
      {Value::str("all"), SpotColorant::NameKind::All, ""},
      {Value::str("All"), SpotColorant::NameKind::Custom, "All"},
      {Value::str("all "), SpotColorant::NameKind::Custom, "all "},
      {Value::str(""), SpotColorant::NameKind::Custom, ""},
      {Value::symbol_single("Ink"), SpotColorant::NameKind::Custom, "Ink"},
      {Value::none(), SpotColorant::NameKind::None, ""},
  };
  for (const Case& c : cases) {
    auto r = spot_spot(c.name, spot_rgb(1, 0, 0));
    const SpotColorant& s = colorant_of(r);
    EXPECT_EQ(s.name_kind, c.kind) << c.text;
    EXPECT_EQ(s.name.view(), c.text);
  }
}

TEST(SpotColorant, RefusesBadArguments) {
  // This colour is itself a tinted spot colour. It passes as a colour but not as a fallback, which
  // has to be a process colour, hence a message of its own instead of a type mismatch.
  Color tinted;
  tinted.kind = ColorKind::Spot;
  tinted.colorant = make_rc<SpotColorant>();
  tinted.tint = 0.5;
  EXPECT_EQ(outcome(spot_spot(Value::str("Ink"), Value::color(tinted))),
            "error: spot color found where process color is required @11");
  EXPECT_EQ(outcome(spot_spot(Value::str("Ink"), Value::integer(1))),
            "error: expected color, found integer @11");
  // The first 16 characters are exactly "error: expected ", so the list of accepted name types may
  // change without breaking this check.
  EXPECT_EQ(outcome(spot_spot(Value::integer(1), spot_rgb(1, 0, 0))).substr(0, 16), "error: expected ");
  // A missing argument has no position of its own; the error is placed at @100, apart from the
  // numbers used for given arguments.
  EXPECT_EQ(outcome(call_native(spot_colorant_constructor(), make_args({{nullptr, Value::str("x")}}))),
            "error: missing argument: fallback @100");
}

TEST(SpotColorant, DynamicValueSlots) {
  // a and b are built separately from the same input, so equality and hash have to look at the
  // contents and not at the shared pointer. c differs in the fallback alone, which shows that the
  // fallback takes part in both.
  auto a = spot_spot(Value::str("Pan \"1\""), spot_rgb(1, 0, 0));
  auto b = spot_spot(Value::str("Pan \"1\""), spot_rgb(1, 0, 0));
  auto c = spot_spot(Value::str("Pan \"1\""), spot_rgb(0, 0, 1));
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(value_equal(*a, *b));
  EXPECT_FALSE(value_equal(*a, *c));
  EXPECT_EQ(hash128_of(*a), hash128_of(*b));
  EXPECT_NE(hash128_of(*a), hash128_of(*c));
  // The quotes inside the name check that both the repr and the debug text escape them.
  EXPECT_EQ(repr_string(*a), "color.spot(\"Pan \\\"1\\\"\", rgb(\"#ff0000\"))");
  EXPECT_EQ(debug_string(*a),
            "SpotColorant { name: Some(Custom(\"Pan \\\"1\\\"\")), fallback: Rgb(1, 0, 0, 1) }");
  EXPECT_EQ(type_of_value(*a).long_name(), "spot colorant");
  EXPECT_EQ(type_of_value(*a).name(), "spot");
  EXPECT_EQ(debug_string(*spot_spot(Value::none(), spot_rgb(1, 0, 0))),
            "SpotColorant { name: None, fallback: Rgb(1, 0, 0, 1) }");
}

TEST(SpotTint, RangeAndCasts) {
  auto ink = spot_spot(Value::str("Ink"), spot_rgb(0.2f, 0.4f, 0.6f));
  ASSERT_TRUE(ink);
  // Reads ink anew at each call, so the calls must come before ink is overwritten further down.
  // The colorant's value sits at @10 and the tint's at @11.
  auto tint = [&](Value v) {
    return call_native(spot_colorant_tint_record(), make_args({{nullptr, *ink}, {nullptr, v}}));
  };
  // Both ends of the range from 0 to 1 are accepted. Just outside it nothing is rounded or
  // clamped: 1.005 is refused although it is only half a percent too much.
  EXPECT_TRUE(tint(Value::ratio(Ratio{0})));
  EXPECT_TRUE(tint(Value::ratio(Ratio{1})));
  EXPECT_EQ(outcome(tint(Value::ratio(Ratio{-0.01}))), "error: spot color tint must be positive @11");
  EXPECT_EQ(outcome(tint(Value::ratio(Ratio{1.005}))),
            "error: spot color tint must not exceed 100% @11");
  EXPECT_EQ(outcome(tint(Value::integer(50))), "error: expected ratio, found integer @11");
  EXPECT_EQ(outcome(call_native(spot_colorant_tint_record(),
                                make_args({{nullptr, spot_rgb(1, 0, 0)}, {nullptr, Value::ratio(Ratio{1})}}))),
            "error: expected spot colorant, found color @10");

  auto seventy = tint(Value::ratio(Ratio{0.7}));
  ASSERT_TRUE(seventy);
  Color c = seventy->as_color();
  EXPECT_EQ(c.kind, ColorKind::Spot);
  EXPECT_EQ(c.tint, 0.7);
  // A fresh colorant: the colour outlives the colorant value it came from.
  EXPECT_NE(c.colorant.get(), dyn_cast<SpotColorantValue>(*ink)->colorant.get());
  // Drops the colorant value before the tinted colour is printed, so the text below has to come
  // from the colorant that the colour itself holds. The fallback prints as #336699 because 0.2,
  // 0.4 and 0.6 of 255 are 51, 102 and 153.
  ink = SourceResult<Value>(Value::none());
  EXPECT_EQ(repr_string(*seventy), "color.spot(\"Ink\", rgb(\"#336699\")).tint(70%)");
  EXPECT_EQ(debug_string(*seventy),
            "SpotColor { colorant: SpotColorant { name: Some(Custom(\"Ink\")), fallback: "
            "Rgb(0.2, 0.4, 0.6, 1) }, tint: 70.0% }");
}

TEST(ColorDebug, ProcessColoursSpacesStopsAndAngles) {
  // Runs one writer against a fresh string and returns the text. The alternate flag selects the
  // layout with one entry per line, four spaces of indent and a trailing comma.
  auto text = [](auto write, bool alternate = false) {
    std::string out;
    DebugFlags flags;
    flags.alternate = alternate;
    DebugFormatter f(out, flags);
    write(f);
    return out;
  };
  // Colours carry four numbers, but Luma prints just its first two. Hues are brought into one
  // turn, so 390 becomes 30 and -30 becomes 330 degrees. Very small numbers are written out in
  // full instead of with an exponent.
  struct Case {
    ProcessColor color;
    std::string_view want;
  } cases[] = {
      {{ColorSpace::Luma, {0.5f, 1, 0, 0}}, "Luma(0.5, 1)"},
      {{ColorSpace::Oklch, {0.7f, 0.15f, 390, 1}}, "Oklch(0.7, 0.15, 30.0deg, 1)"},
      {{ColorSpace::Hsl, {-30, 0.5f, 0.1f, 0.5f}}, "Hsl(330.0deg, 0.5, 0.1, 0.5)"},
      {{ColorSpace::Cmyk, {0.1f, 0, 1, 0.25f}}, "Cmyk(0.1, 0, 1, 0.25)"},
      {{ColorSpace::LinearRgb, {1e-10f, 0, 1, 1}}, "LinearRgb(0.0000000001, 0, 1, 1)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text([&](DebugFormatter& f) { debug_process_color(f, c.color); }), c.want);
  EXPECT_EQ(text([](DebugFormatter& f) { debug_process_color(f, {ColorSpace::Luma, {0.5f, 1, 0, 0}}); },
                 true),
            "Luma(\n    0.5,\n    1,\n)");

  Color grey;
  grey.process = {ColorSpace::Luma, {0.25f, 1, 0, 0}};
  // The space is printed under a different name from the colour: a Luma colour gives D65Gray and
  // an Rgb colour Srgb.
  EXPECT_EQ(text([&](DebugFormatter& f) { debug_color_space(f, space_of_color(grey)); }),
            "Process(D65Gray)");
  Color red;
  red.process = {ColorSpace::Rgb, {1, 0, 0, 1}};
  EXPECT_EQ(text([&](DebugFormatter& f) { debug_color_space(f, space_of_color(red)); }),
            "Process(Srgb)");
  auto ink = make_rc<SpotColorant>();
  ink->name_kind = SpotColorant::NameKind::All;
  ink->fallback = red.process;
  // Once a colorant is present it decides the output, and the process space given beside it does
  // not appear.
  EXPECT_EQ(text([&](DebugFormatter& f) { debug_color_space(f, {ProcessSpace::Oklab, ink}); }),
            "Spot(SpotColorant { name: Some(All), fallback: Rgb(1, 0, 0, 1) })");
  EXPECT_EQ(text([&](DebugFormatter& f) { debug_color_stops(f, {}); }), "[]");
  // Offsets are ratios printed as percentages with at least one decimal, so 0.5 becomes 50.0%.
  GradientStop stops[] = {{grey, Ratio{0}}, {red, Ratio{0.5}}};
  EXPECT_EQ(text([&](DebugFormatter& f) { debug_color_stops(f, stops); }),
            "[(Luma(0.25, 1), 0.0%), (Rgb(1, 0, 0, 1), 50.0%)]");
  // Nested entries indent one level further, so the colour's channels stand at eight spaces inside
  // the stop.
  EXPECT_EQ(text([&](DebugFormatter& f) { debug_color_stop(f, red, Ratio{1}); }, true),
            "(\n    Rgb(\n        1,\n        0,\n        0,\n        1,\n    ),\n    100.0%,\n)");
  // The angle is held in radians, so pi prints as 180 degrees.
  EXPECT_EQ(text([](DebugFormatter& f) { debug_angle_deg(f, Angle{3.141592653589793}); }),
            "180.0deg");
  // The value model's debug text of a colour value uses these.
  EXPECT_EQ(debug_string(Value::color(grey)), "Luma(0.25, 1)");
}

}  // namespace
}  // namespace orvel::library
