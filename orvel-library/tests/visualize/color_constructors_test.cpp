/*
 * Calls the native colour constructors with hand-built argument lists and compares what comes
 * back, either as text from outcome, where errors carry the span they point at, or as raw stored
 * components. The small makers below build the argument values, and process_of unwraps a
 * successful result. Later tests compare spot colour input with the public lighten and convert
 * functions, then inspect the parameter metadata and the order of bindings in the colour type's
 * scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/visualize/color.h"
#include "orvel-library/visualize/color_constructors.h"
#include "orvel-library/visualize/spot.h"
#include "../foundations/value_makers.h"

namespace orvel::library {
namespace {

using testing::call_native;
using testing::make_args;
using testing::outcome;

// Pi / 180, since the angle values built here hold radians.
constexpr double kDeg = 0.017453292519943295;

using orvel::library::testing::ratio;
// Takes percent, so 50 becomes the ratio 0.5; 101 gives 1.01, which the range check must refuse.
Value color_constructors_pct(double p) { return ratio(p / 100); }
Value num(int64_t n) { return Value::integer(n); }
Value color_constructors_deg(double d) { return Value::angle(Angle{d * kDeg}); }
// Sets only the process components and leaves the kind at its default; a spot colour has to set
// kind, colorant and tint itself, as the spot test does.
Value color_constructors_color(ProcessColor p) {
  Color c;
  c.process = p;
  return Value::color(c);
}

// Checks both success and kind before the value is read as a colour, so a constructor error is
// reported here and not as a wrong component.
ProcessColor process_of(const SourceResult<Value>& r) {
  support::expect(r && r->is(ValueKind::Color), "a colour came back");
  return r->as_color().process;
}

// Each row gives a constructor, its positional arguments and the expected text. The number after @
// tells which span an error points at: 10 + i for a bad value at index i, 20 + i for an argument
// left over, and 100 when a component is missing and there is no argument to point at. So a bad
// second component reads @11, while a fifth argument to the four-component cmyk reads @24.
TEST(ColorConstructors, ComponentsAndTheirErrors) {
  const FunctionRecord& rgb = color_rgb_record();
  struct Case {
    const FunctionRecord* f;
    std::vector<Value> args;
    std::string want;
  } cases[] = {
      {&rgb, {num(255), num(0), num(0)}, "rgb(\"#ff0000\")"},
      {&rgb, {color_constructors_pct(100), color_constructors_pct(0), color_constructors_pct(0)}, "rgb(\"#ff0000\")"},
      {&rgb, {num(255), num(0), num(0), num(128)}, "rgb(\"#ff000080\")"},
      {&rgb, {num(256), num(0), num(0)}, "error: number must be between 0 and 255 @10"},
      {&rgb, {num(-1), num(0), num(0)}, "error: number must be between 0 and 255 @10"},
      {&rgb, {color_constructors_pct(101), num(0), num(0)}, "error: ratio must be between 0% and 100% @10"},
      {&rgb, {Value::float_(0.5), num(0), num(0)},
       "error: expected integer or ratio, found float @10"},
      {&rgb, {num(255), num(0)}, "error: missing argument: blue component @100"},
      {&rgb, {Value::str("#abc")}, "rgb(\"#aabbcc\")"},
      {&rgb, {Value::str("12345")}, "error: color string has wrong length @10"},
      {&rgb, {Value::symbol_single("fab")}, "rgb(\"#ffaabb\")"},
      {&rgb, {color_constructors_color({ColorSpace::Luma, {0.5f, 1, 0, 0}})}, "rgb(\"#808080\")"},
      // The string is found first; red is then left over.
      {&rgb, {color_constructors_color({ColorSpace::Rgb, {1, 0, 0, 1}}), Value::str("#fff")},
       "error: unexpected argument @20"},
      {&color_luma_record(), {}, "error: missing argument: gray component @100"},
      {&color_luma_record(), {num(300)}, "error: number must be between 0 and 255 @10"},
      {&color_luma_record(), {num(128), color_constructors_pct(50)}, "luma(50.2%, 50%)"},
      {&color_luma_record(), {num(128), num(1)}, "error: expected ratio, found integer @11"},
      {&color_oklab_record(), {color_constructors_pct(50), color_constructors_pct(100), color_constructors_pct(0)}, "oklab(50%, 0.4, 0)"},
      {&color_oklab_record(), {Value::float_(0.5), num(0), num(0)},
       "error: expected ratio, found float @10"},
      {&color_oklab_record(), {color_constructors_pct(50), Value::float_(0.1)},
       "error: missing argument: B component @100"},
      {&color_oklab_record(), {color_constructors_pct(50), Value::float_(std::numeric_limits<double>::quiet_NaN()), num(0)},
       "error: component must be finite @11"},
      {&color_oklab_record(), {color_constructors_pct(50), num(0), Value::float_(1e300)},
       "error: component must be finite @12"},
      {&color_oklch_record(), {color_constructors_pct(50), Value::float_(0.2), color_constructors_deg(400)}, "oklch(50%, 0.2, 40deg)"},
      {&color_oklch_record(), {color_constructors_pct(50), Value::float_(0.2), Value::angle(Angle{INFINITY})},
       "error: component must be finite @12"},
      {&color_oklch_record(), {color_constructors_pct(50), Value::float_(0.2)},
       "error: missing argument: hue component @100"},
      {&color_hsl_record(), {num(30), color_constructors_pct(50), color_constructors_pct(50)}, "error: expected angle, found integer @10"},
      {&color_hsv_record(), {color_constructors_deg(30), num(128), num(255)}, "color.hsv(30deg, 50.2%, 100%)"},
      {&color_cmyk_record(), {color_constructors_pct(10), color_constructors_pct(0), color_constructors_pct(0)},
       "error: missing argument: key/black component @100"},
      {&color_cmyk_record(), {color_constructors_pct(10), color_constructors_pct(0), color_constructors_pct(0), color_constructors_pct(0), color_constructors_pct(50)},
       "error: unexpected argument @24"},
      {&color_cmyk_record(), {num(10), color_constructors_pct(0), color_constructors_pct(0), color_constructors_pct(0)},
       "error: expected ratio, found integer @10"},
      {&color_linear_rgb_record(), {num(255), color_constructors_pct(50), num(0), color_constructors_pct(50)},
       "color.linear-rgb(100%, 50%, 0%, 50%)"},
  };
  for (const Case& c : cases) {
    Args args(testing::kCallSpan, {});
    SpanBits i = 0;
    for (const Value& v : c.args) {
      // The two spans differ on purpose: with equal ones the table could not tell an error about
      // the value from one about the whole argument.
      args.items.push_back(Arg{std::nullopt, v, 10 + i, 20 + i});
      ++i;
    }
    // The wanted text is printed on failure because it is the only thing that identifies the row.
    EXPECT_EQ(outcome(call_native(*c.f, std::move(args))), c.want) << c.want;
  }
}

// Looks at the floats themselves, because the printed form in the table above hides detail:
// percentages are rounded and hues are reduced to one turn.
TEST(ColorConstructors, StoresComponentsAsRead) {
  ProcessColor hsv = process_of(call_native(color_hsv_record(), make_args({{nullptr, color_constructors_deg(30)}, {nullptr, num(128)}, {nullptr, num(255)}})));
  // Exact equality: 30 degrees goes to radians in the argument and must come back as 30.0f in the
  // stored hue.
  EXPECT_EQ(hsv.c[0], 30.0f);
  // Integers are divided by 255 in float, so 128 must match this quotient to the last bit, not the
  // 50.2% it prints as.
  EXPECT_EQ(hsv.c[1], 128.0f / 255.0f);
  EXPECT_EQ(hsv.c[2], 1.0f);
  EXPECT_EQ(hsv.c[3], 1.0f);
  ProcessColor lch = process_of(call_native(
      color_oklch_record(), make_args({{nullptr, color_constructors_pct(50)}, {nullptr, Value::float_(0.2)}, {nullptr, color_constructors_deg(400)}})));
  // The hue is stored unwrapped: 400 stays 400 here although the same call prints 40deg. The
  // comparison allows a few float steps for the trip through radians.
  EXPECT_FLOAT_EQ(lch.c[2], 400.0f);
  // A named argument is left for the call machinery to refuse.
  EXPECT_EQ(outcome(call_native(color_luma_record(),
                                make_args({{nullptr, color_constructors_pct(50)}, {"alpha", color_constructors_pct(50)}}))),
            "error: unexpected argument: alpha @21");
}

// A spot colour given to a process constructor is resolved in two steps: the fallback is lightened
// according to the tint, then converted to the constructor's space. The expected value repeats
// those steps with the public functions, so the order matters; lightening after conversion can
// give other numbers, since each space lightens in its own way.
TEST(ColorConstructors, SpotColoursStartFromTheLightenedFallback) {
  auto colorant = make_rc<SpotColorant>();
  colorant->name_kind = SpotColorant::NameKind::Custom;
  colorant->name = "Ink";
  colorant->fallback = {ColorSpace::Rgb, {0.2f, 0.4f, 0.6f, 1}};
  Color spot;
  spot.kind = ColorKind::Spot;
  spot.colorant = colorant;
  spot.tint = 0.5;
  // Tint 0.5 lightens by 1 - 0.5. In RGB each channel moves halfway to 1, so 0.2, 0.4, 0.6 become
  // 0.6, 0.7, 0.8.
  ProcessColor lightened = color_lighten_by(colorant->fallback, 0.5);
  struct Case {
    const FunctionRecord* f;
    ProcessSpace space;
  } cases[] = {{&color_luma_record(), ProcessSpace::D65Gray},
               {&color_oklab_record(), ProcessSpace::Oklab},
               {&color_oklch_record(), ProcessSpace::Oklch},
               {&color_rgb_record(), ProcessSpace::Srgb},
               {&color_linear_rgb_record(), ProcessSpace::LinearRgb},
               {&color_cmyk_record(), ProcessSpace::Cmyk},
               {&color_hsl_record(), ProcessSpace::Hsl},
               {&color_hsv_record(), ProcessSpace::Hsv}};
  for (const Case& c : cases) {
    ProcessColor got = process_of(call_native(*c.f, make_args({{nullptr, Value::color(spot)}})));
    ProcessColor want = process_color_to_space(lightened, c.space);
    EXPECT_EQ(got.space, want.space);
    // Compared without tolerance, as both sides should run the same arithmetic. All four slots
    // count, including any that the space leaves unused.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.c[i], want.c[i]) << c.f->name;
  }
}

// Guards the metadata that describes a constructor to its callers, apart from what the call does.
TEST(ColorConstructors, PublishTheDocumentedParameters) {
  const auto& params = color_rgb_record().params();
  std::string names;
  // Folds names, order and required flags into one string, "!" for required and "?" for optional,
  // so a single comparison catches a change in any of them.
  for (const ParamInfo& p : params) names += std::string(p.name) + (p.required ? "!" : "?") + " ";
  // The three channels are marked required even though a lone string or colour is accepted in
  // their place, as the first table shows.
  EXPECT_EQ(names, "red! green! blue! alpha? hex? color? ");
  for (const ParamInfo& p : params) EXPECT_TRUE(p.positional);
  EXPECT_EQ(params[0].docs, "The red component.");
  // The parameter's declared input must word a mismatch exactly as the call itself does for a
  // float red component.
  EXPECT_EQ(testing::mismatch_text(params[0].input, Value::float_(1)),
            "expected integer or ratio, found float");
  EXPECT_EQ(color_oklab_record().params()[1].docs, "The a (\"green/red\") component.");
  EXPECT_EQ(color_cmyk_record().qualified_name, "Color::cmyk");
  EXPECT_EQ(color_linear_rgb_record().title, "Linear RGB");
}

// Binding order is part of what is checked, so adding, removing or moving an entry shifts the
// indices below and they must be updated together.
TEST(ColorScope, ConstantsThenMapsThenFunctionsThenSpot) {
  const Scope* scope = type_record_of(ValueKind::Color).scope();
  std::vector<std::string> names;
  for (const auto& e : scope->bindings) names.push_back(e.key.str());
  // 18 constants, one map, 20 functions and one spot entry make 40, with the last at index 39.
  // Fatal on mismatch because the lines below index up to that entry.
  ASSERT_EQ(names.size(), 18u + 1u + 20u + 1u);
  EXPECT_EQ(names[0], "black");
  EXPECT_EQ(names[17], "lime");
  EXPECT_EQ(names[18], "map");
  EXPECT_EQ(names[19], "luma");
  // Functions start at index 19, so this is the fourth of them, and index 38 is the twentieth and
  // last.
  EXPECT_EQ(names[22], "linear-rgb");
  EXPECT_EQ(names[38], "opacify");
  EXPECT_EQ(names[39], "spot");
  // The stored floats are the written decimals, not n/255.
  Color red = scope_get(*scope, "red")->value.as_color();
  EXPECT_EQ(red.process.space, ColorSpace::Rgb);
  EXPECT_EQ(red.process.c[1], 0.254902f);
  EXPECT_EQ(red.process.c[2], 0.211765f);
  // 65 / 255 is about 0.25490196, some 4e-8 below the written 0.254902, which is enough to land on
  // a different float.
  EXPECT_NE(red.process.c[1], 65.0f / 255.0f);
  // Compares addresses: the scope must bind the very record the accessor returns, not an equal
  // copy.
  EXPECT_EQ(scope_get(*scope, "rgb")->value.as_func().native(), &color_rgb_record());
}

}  // namespace
}  // namespace orvel::library
