/*
 * Runs the gradient constructors, the gradient methods and the sampler through the same
 * native-call path, and compares either the resulting record or the first error with its span.
 * Most tests build arguments with small value makers, call a FunctionRecord, then read the outcome
 * through gradient_of or gradient_error_of. Spans are plain numbers chosen to identify the
 * argument: argument values count up from 10 and the whole call is 100, so the number after "@" in
 * an expected message shows where the error must point. The tests share immutable colour
 * constants, and the last one checks that the method scope is built once under concurrent first
 * use.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/layout/dir.h"
#include "orvel-library/visualize/color.h"
#include "orvel-library/visualize/color_constructors.h"
#include "orvel-library/visualize/gradient.h"
#include "orvel-library/visualize/spot.h"
#include "../foundations/value_makers.h"

namespace orvel::library {
namespace {

using testing::call_native;
using testing::kCallSpan;
using testing::make_args;
using testing::outcome;
using testing::scope_function;

Value gradient_process(ColorSpace space, float a, float b, float c, float d) {
  Color col;
  col.process = {space, {a, b, c, d}};
  return Value::color(col);
}
Value gradient_rgb(float r, float g, float b) { return gradient_process(ColorSpace::Rgb, r, g, b, 1); }
// Saturation, lightness and alpha stay fixed, so two of these colours differ in hue alone and a
// test on them measures hue interpolation and nothing else.
Value gradient_hsl(float h) { return gradient_process(ColorSpace::Hsl, h, 1, 0.5f, 1); }
const Value kGradientRed = gradient_rgb(1, 0, 0);
const Value kGradientBlue = gradient_rgb(0, 0, 1);
const Value kGreen = gradient_rgb(0, 1, 0);
using orvel::library::testing::ratio;
// Angle stores radians; the factor is pi / 180, so 45 degrees become about 0.7854.
Value gradient_deg(double d) { return Value::angle(Angle{d * 0.017453292519943295}); }
Value gradient_func(const FunctionRecord& f) { return Value::func_native(&f); }
using orvel::library::testing::pair;
// Each call makes a separate object with the same contents. Tests that put two spot colours in one
// gradient therefore depend on colorants being compared by content and not by pointer.
Rc<SpotColorant> gradient_ink() {
  auto c = make_rc<SpotColorant>();
  c->name_kind = SpotColorant::NameKind::Custom;
  c->name = Str("Ink");
  c->fallback = {ColorSpace::Rgb, {0.2f, 0.4f, 0.6f, 1}};
  return c;
}
Value gradient_spot(double tint) {
  Color c;
  c.kind = ColorKind::Spot;
  c.colorant = gradient_ink();
  c.tint = tint;
  return Value::color(c);
}

// Methods are looked up by name in the type's scope, so these tests also cover the registration of
// the name. The method takes the gradient as its first positional argument, which shifts the other
// arguments' spans by one: the first real parameter is at 11.
const FunctionRecord& gradient_method(std::string_view name) { return scope_function(gradient_type_scope(), name); }

// A null name marks a positional argument. Named items take part in the same numbering, so a
// "space" given after two stops reports its errors at 12.
SourceResult<Value> gradient_call(const FunctionRecord& f, std::initializer_list<std::pair<const char*, Value>> items) {
  return call_native(f, make_args(items));
}

// A copy: the result the record came in may be a temporary.
GradientRecord gradient_of(const SourceResult<Value>& r) {
  // Checked before the dereference below, so a failed call is reported as a missing gradient and
  // not read as one.
  support::expect(r && r->is(ValueKind::Gradient), "a gradient");
  return *r->as_gradient();
}

// Only the first error is rendered, as "message @span". A test that cares about several collected
// errors has to look at r.error() itself.
std::string gradient_error_of(const SourceResult<Value>& r) {
  if (r) return "ok";
  return r.error()[0].message.str() + " @" + std::to_string(r.error()[0].span);
}

// Offsets are cut to five characters, not rounded: two thirds prints as "0.666". The expected
// strings rely on this fixed width, and on a single space between entries with none at the front.
std::string offsets(const GradientRecord& g) {
  std::string out;
  for (const GradientStop& s : g.stops) out += (out.empty() ? "" : " ") + std::to_string(s.offset.v).substr(0, 5);
  return out;
}

TEST(GradientConstructors, LinearStopsAreConvertedAndSpacedEvenly) {
  // The reference is bound to the copy gradient_of returns, which keeps that copy alive to the end
  // of the test. If gradient_of returned a reference into the call's result, g would dangle after
  // this line.
  const GradientRecord& g = gradient_of(gradient_call(gradient_linear_record(), {{nullptr, kGradientRed}, {nullptr, kGreen}, {nullptr, kGradientBlue}}));
  EXPECT_EQ(offsets(g), "0.000 0.500 1.000");
  EXPECT_EQ(g.stops[0].color.process.space, ColorSpace::Oklab);
  EXPECT_EQ(g.space, ColorSpace::Oklab);
  EXPECT_EQ(g.relative, GradientRecord::Relative::Auto);
  EXPECT_EQ(g.angle.rad, 0);
}

// Each row breaks one rule, or two where the precedence matters. An offset of 1.2 on the last stop
// must give the range error and not "last stop must have an offset of 100%". A stop whose offset
// has the wrong type must give the cast error even though its neighbour has no offset at all. Two
// stops at 0 are accepted, since the order must not decrease but may stay level.
TEST(GradientConstructors, StopChecksInOrder) {
  struct Case {
    std::vector<Value> stops;
    std::string want;
  } cases[] = {
      {{kGradientRed}, "a gradient must have at least two stops @100"},
      {{kGradientRed, pair(kGradientBlue, ratio(0.5))}, "either all stops must have an offset or none of them can @10"},
      {{pair(kGradientRed, ratio(0)), pair(kGreen, ratio(0.6)), pair(kGradientBlue, ratio(0.4))}, "offsets must be in monotonic order @12"},
      {{pair(kGradientRed, ratio(0)), pair(kGreen, ratio(0)), pair(kGradientBlue, ratio(1))}, "ok"},
      {{pair(kGradientRed, ratio(0.1)), pair(kGradientBlue, ratio(1))}, "first stop must have an offset of 0 @10"},
      {{pair(kGradientRed, ratio(0)), pair(kGradientBlue, ratio(0.9))}, "last stop must have an offset of 100% @11"},
      {{pair(kGradientRed, ratio(0)), pair(kGradientBlue, ratio(1.2))}, "offset must be between 0 and 1 @11"},
      {{pair(kGradientRed, Value::length(Length::pt(1))), kGradientBlue}, "expected ratio, found length @10"},
  };
  for (const Case& c : cases) {
    // Args are built by hand because the number of stops varies by row. A stop's value gets span
    // 10 + i and the argument as a whole 20 + i, so a message that pointed at the argument instead
    // of the value would show up as a number in the twenties.
    Args args(kCallSpan, {});
    SpanBits i = 0;
    for (const Value& v : c.stops) {
      args.items.push_back(Arg{std::nullopt, v, 10 + i, 20 + i});
      ++i;
    }
    EXPECT_EQ(gradient_error_of(call_native(gradient_linear_record(), args)), c.want);
  }
  // An array is read as a colour and offset pair, so one with a single entry is rejected for its
  // length before its contents matter.
  EcoVec<Value> one;
  one.push_back(kGradientRed);
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_linear_record(), {{nullptr, Value::array(one)}, {nullptr, kGradientBlue}})),
            "a color stop must contain exactly two entries @10");
}

// The valid stop in the middle must neither hide the later failure nor add an error: three
// arguments at 10, 11 and 12 give exactly the errors at 10 and 12.
TEST(GradientConstructors, StopErrorsAreCollectedTogether) {
  auto r = gradient_call(gradient_linear_record(), {{nullptr, Value::integer(1)}, {nullptr, kGradientRed}, {nullptr, Value::str("x")}});
  ASSERT_FALSE(r);
  ASSERT_EQ(r.error().size(), 2u);
  EXPECT_EQ(r.error()[0].span, 10u);
  EXPECT_EQ(r.error()[1].span, 12u);
}

TEST(GradientConstructors, LinearAngleWinsOverDirection) {
  // Returns the gradient's angle in degrees, or -1 if the call failed. None of the angles expected
  // here is negative, so -1 cannot be mistaken for a result.
  auto angle_of = [](std::initializer_list<std::pair<const char*, Value>> named) {
    Args args = make_args({{nullptr, kGradientRed}, {nullptr, kGradientBlue}});
    for (const auto& [name, v] : named) args.items.push_back(Arg{Str(name), v, 50, 60});
    auto r = call_native(gradient_linear_record(), args);
    return r ? gradient_of(r).angle.rad / 0.017453292519943295 : -1.0;
  };
  EXPECT_NEAR(angle_of({{"dir", dir_into_value(Dir::Ttb)}}), 90, 1e-9);
  EXPECT_NEAR(angle_of({{"dir", dir_into_value(Dir::Btt)}}), 270, 1e-9);
  // The direction beside an angle is left to the call, which rejects it.
  EXPECT_EQ(angle_of({{"angle", gradient_deg(45)}, {"dir", dir_into_value(Dir::Ttb)}}), -1.0);
  EXPECT_NEAR(angle_of({{"angle", gradient_deg(45)}}), 45, 1e-9);
}

// The focal circle must lie strictly inside the end circle, and a separate check compares the two
// radii first. Value spans start at 50 and argument spans at 60 here, which keeps them apart from
// the two stops.
TEST(GradientConstructors, RadialFocalChecks) {
  auto radial = [](std::initializer_list<std::pair<const char*, Value>> named) {
    Args args = make_args({{nullptr, kGradientRed}, {nullptr, kGradientBlue}});
    SpanBits i = 0;
    for (const auto& [name, v] : named) {
      args.items.push_back(Arg{Str(name), v, 50 + i, 60 + i});
      ++i;
    }
    return gradient_error_of(call_native(gradient_radial_record(), args));
  };
  // Equal radii pass the radius comparison and are caught by the containment check, which concerns
  // several arguments and so points at the whole call. A focal radius of 0.3 against 0.2 fails
  // earlier, at the focal radius itself.
  EXPECT_EQ(radial({{"radius", ratio(0.2)}, {"focal-radius", ratio(0.2)}}),
            "the focal circle must be inside of the end circle @100");
  EXPECT_EQ(radial({{"radius", ratio(0.2)}, {"focal-radius", ratio(0.3)}}),
            "the focal radius must be smaller than the end radius @51");
  // With the other settings left at their defaults, a focal centre 0.4 from the middle is inside,
  // while one at a distance of 0.5 touches the edge and is refused.
  EXPECT_EQ(radial({{"focal-center", pair(ratio(0.5), ratio(0.1))}}), "ok");
  EXPECT_EQ(radial({{"focal-center", pair(ratio(0.5), ratio(0))}}),
            "the focal circle must be inside of the end circle @100");
  EcoVec<Value> one;
  one.push_back(ratio(0.5));
  EXPECT_EQ(radial({{"center", Value::array(one)}}), "array must contain exactly two items @50");
  EXPECT_EQ(radial({{"center", pair(Value::length(Length::pt(1)), ratio(0))}}), "expected ratio, found length @50");
  // An unknown name is reported at the argument's own span, 60, while the bad values above are
  // reported at the value's span, 50.
  EXPECT_EQ(radial({{"nope", ratio(0)}}), "unexpected argument: nope @60");
}

// With no space given, stops that share one spot colorant keep the gradient in that colorant's
// space, and a mix of spot and process colours drops it. An explicit space is either a colour
// constructor function or a spot colorant.
TEST(GradientConstructors, SpaceResolution) {
  const GradientRecord& spots = gradient_of(gradient_call(gradient_linear_record(), {{nullptr, gradient_spot(0.2)}, {nullptr, gradient_spot(0.8)}}));
  ASSERT_TRUE(spots.space_colorant);
  EXPECT_TRUE(spot_colorant_eq(*spots.space_colorant, *gradient_ink()));
  const GradientRecord& mixed = gradient_of(gradient_call(gradient_linear_record(), {{nullptr, gradient_spot(0.2)}, {nullptr, kGradientRed}}));
  EXPECT_FALSE(mixed.space_colorant);
  // Asking for the spot space cannot rescue the mix: red has no tint of the ink, and the error
  // points at that stop, the second argument.
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_linear_record(), {{nullptr, gradient_spot(0.2)}, {nullptr, kGradientRed}, {"space", spot_colorant_into_value(gradient_ink())}})),
            "cannot convert process color to spot colorant space @11");
  const GradientRecord& in_hsl = gradient_of(gradient_call(gradient_linear_record(), {{nullptr, kGradientRed}, {nullptr, kGradientBlue}, {"space", gradient_func(color_hsl_record())}}));
  EXPECT_EQ(in_hsl.stops[1].color.process.space, ColorSpace::Hsl);
  // A colour value is not a space, even though the functions that make colours are. The message
  // lists the accepted ones.
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_linear_record(), {{nullptr, kGradientRed}, {nullptr, kGradientBlue}, {"space", kGradientRed}})),
            "expected `rgb`, `luma`, `cmyk`, `oklab`, `oklch`, `color.linear-rgb`, `color.hsl`, `color.hsv`, "
            "or spot colorant, found color @12");
}

// Equal input must give equal stops on a repeated call, and changed input must not be answered
// from an earlier result.
TEST(GradientConstructors, StopProcessingIsMemoized) {
  std::vector<StopInput> stops(2);
  stops[0].color = kGradientRed.as_color();
  stops[1].color = kGradientBlue.as_color();
  auto first = process_gradient_stops(stops, std::nullopt);
  auto again = process_gradient_stops(stops, std::nullopt);
  ASSERT_TRUE(first && again);
  EXPECT_TRUE(color_eq(first->stops[1].color, again->stops[1].color));
  // Giving an offset to one stop only makes the input invalid, and the new span shows up in the
  // error. A cache that overlooked these fields would return the earlier success, or an error with
  // a stale span.
  stops[0].span = 77;
  stops[1].offset = Ratio{0.5};
  auto other = process_gradient_stops(stops, std::nullopt);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error()[0].span, 77u);
}

// The shared two-stop gradient for the sampling and method tests. The call's result is
// dereferenced without a check, so the arguments must stay ones the constructor accepts.
Rc<GradientRecord> red_blue() {
  return gradient_call(gradient_linear_record(), {{nullptr, kGradientRed}, {nullptr, kGradientBlue}})->as_gradient();
}

bool same(const Color& a, const Color& b) { return color_eq(a, b); }

// Ratios outside 0 to 1 are clamped to the end stops, while angles wrap around the turn.
TEST(GradientSampling, ClampsAndMapsAnglesOntoOneTurn) {
  auto g = red_blue();
  Color mid = gradient_sample(*g, 0.5);
  EXPECT_EQ(mid.process.space, ColorSpace::Oklab);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(mid.process.c[i], (g->stops[0].color.process.c[i] + g->stops[1].color.process.c[i]) / 2, 1e-6);
  EXPECT_TRUE(same(gradient_sample(*g, -0.2), g->stops[0].color));
  EXPECT_TRUE(same(gradient_sample(*g, 1.5), g->stops[1].color));
  // An angle is divided by a full turn: pi / 2 samples at 0.25. A negative quarter turn wraps to
  // 0.75 and is not clamped to 0.
  EXPECT_TRUE(same(gradient_sample(*g, Angle{M_PI / 2}), gradient_sample(*g, 0.25)));
  // A full turn lands on 0, not on 1, so it yields the first stop's colour. The same holds for a
  // full turn backwards.
  EXPECT_TRUE(same(gradient_sample(*g, Angle{2 * M_PI}), gradient_sample(*g, 0.0)));
  EXPECT_TRUE(same(gradient_sample(*g, Angle{-2 * M_PI}), gradient_sample(*g, 0.0)));
  EXPECT_TRUE(same(gradient_sample(*g, Angle{-M_PI / 2}), gradient_sample(*g, 0.75)));
  // Infinity has no remainder within a turn; it must end up at the start and not spread NaN into
  // the colour.
  EXPECT_TRUE(same(gradient_sample(*g, Angle{INFINITY}), gradient_sample(*g, 0.0)));
}

// Red and blue both sit at 0, and sampling there must return blue, the stop that the rest of the
// gradient starts from.
TEST(GradientSampling, TheLastOfSeveralStopsAtZeroWins) {
  auto g = gradient_of(gradient_call(gradient_linear_record(), {{nullptr, pair(kGradientRed, ratio(0))}, {nullptr, pair(kGradientBlue, ratio(0))},
                                                       {nullptr, pair(kGreen, ratio(1))}}));
  EXPECT_TRUE(same(gradient_sample(g, 0.0), g.stops[1].color));
}

TEST(GradientSampling, HuesTakeTheShortWayAndSpotTintsAverage) {
  const GradientRecord& g = gradient_of(gradient_call(gradient_linear_record(), {{nullptr, gradient_hsl(350)}, {nullptr, gradient_hsl(10)}, {"space", gradient_func(color_hsl_record())}}));
  // From 350 to 10 the short way is 20 degrees forward through 360, so the middle is 360; a plain
  // average would give 180. The expected value also fixes that the hue is left at 360 and not
  // reduced to 0.
  EXPECT_NEAR(gradient_sample(g, 0.5).process.c[0], 360, 1e-3);
  const GradientRecord& s = gradient_of(gradient_call(gradient_linear_record(), {{nullptr, gradient_spot(0.2)}, {nullptr, gradient_spot(0.8)}}));
  Color half = gradient_sample(s, 0.5);
  ASSERT_EQ(half.kind, ColorKind::Spot);
  EXPECT_NEAR(half.tint, 0.5, 1e-6);
}

TEST(GradientMethods, SharpMakesBands) {
  Value g = Value::gradient(red_blue());
  const GradientRecord& hard = gradient_of(gradient_call(gradient_method("sharp"), {{nullptr, g}, {nullptr, Value::integer(2)}}));
  EXPECT_EQ(offsets(hard), "0.000 0.500 0.500 1.000");
  EXPECT_TRUE(same(hard.stops[1].color, g.as_gradient()->stops[0].color));
  // Full smoothness pulls each inner edge back by a quarter of the band: bands of 0.5 move by
  // 0.125, giving 0.375 and 0.625. The outer ends stay at 0 and 1.
  const GradientRecord& soft = gradient_of(gradient_call(gradient_method("sharp"), {{nullptr, g}, {nullptr, Value::integer(2)}, {"smoothness", ratio(1)}}));
  EXPECT_EQ(offsets(soft), "0.000 0.375 0.625 1.000");
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_method("sharp"), {{nullptr, g}, {nullptr, Value::integer(1)}})),
            "sharp gradients must have at least two stops @11");
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_method("sharp"), {{nullptr, g}, {nullptr, Value::integer(2)}, {"smoothness", ratio(1.2)}})),
            "smoothness must be between 0 and 1 @12");
}

// Each copy is squeezed into an equal share of the range, so two copies of 0 and 1 become 0, 0.5,
// 0.5, 1.
TEST(GradientMethods, RepeatCopiesAndMirrors) {
  Value g = Value::gradient(red_blue());
  const GradientRecord& twice = gradient_of(gradient_call(gradient_method("repeat"), {{nullptr, g}, {nullptr, Value::integer(2)}}));
  EXPECT_EQ(offsets(twice), "0.000 0.500 0.500 1.000");
  // Every second copy is reversed, so both sides of the seam have the same colour and the
  // duplicate stop is dropped. The gradient runs red, blue, red, which is why its last stop equals
  // the original first one.
  const GradientRecord& mirrored = gradient_of(gradient_call(gradient_method("repeat"), {{nullptr, g}, {nullptr, Value::integer(2)}, {"mirror", Value::boolean(true)}}));
  EXPECT_EQ(offsets(mirrored), "0.000 0.500 1.000");
  EXPECT_TRUE(same(mirrored.stops[2].color, g.as_gradient()->stops[0].color));
  // Zero passes the conversion to a count and is refused by the method; a negative number already
  // fails the conversion, hence the different message.
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_method("repeat"), {{nullptr, g}, {nullptr, Value::integer(0)}})), "must repeat at least once @11");
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_method("repeat"), {{nullptr, g}, {nullptr, Value::integer(-1)}})), "number must be at least zero @11");
}

// The count must be limited before the stops are built. With two stops per copy, 524289 gives
// 1048578 stops and fails, while 524288 gives 1048576 and is the largest count tried here that
// passes.
TEST(GradientMethods, CountsThatWouldMakeTooManyStopsFail) {
  Value g = Value::gradient(red_blue());
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_method("sharp"), {{nullptr, g}, {nullptr, Value::integer(524289)}})),
            "the gradient would have too many stops @11");
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_method("repeat"), {{nullptr, g}, {nullptr, Value::integer(524289)}})),
            "the gradient would have too many stops @11");
  // Twice INT64_MAX does not fit in a signed 64-bit integer, so the limit has to hold without
  // relying on that product.
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_method("repeat"), {{nullptr, g}, {nullptr, Value::integer(INT64_MAX)}})),
            "the gradient would have too many stops @11");
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_method("repeat"), {{nullptr, g}, {nullptr, Value::integer(524288)}})), "ok");
}

// Accessors that do not apply to a kind return none instead of failing: a linear gradient has no
// centre, a radial one no angle.
TEST(GradientMethods, AccessorsAndSamples) {
  Value g = Value::gradient(red_blue());
  // The kind is returned as the constructor function itself, so it compares equal to the function
  // value that made the gradient.
  EXPECT_TRUE(value_equal(*gradient_call(gradient_method("kind"), {{nullptr, g}}), gradient_func(gradient_linear_record())));
  for (const FunctionRecord* kind : {&gradient_radial_record(), &gradient_conic_record()}) {
    Value made = *gradient_call(*kind, {{nullptr, kGradientRed}, {nullptr, kGradientBlue}});
    EXPECT_TRUE(value_equal(*gradient_call(gradient_method("kind"), {{nullptr, made}}), gradient_func(*kind))) << kind->title;
  }
  EXPECT_TRUE(value_equal(*gradient_call(gradient_method("space"), {{nullptr, g}}), gradient_func(color_oklab_record())));
  EXPECT_EQ(outcome(gradient_call(gradient_method("center"), {{nullptr, g}})), "none");
  EXPECT_EQ(outcome(gradient_call(gradient_method("relative"), {{nullptr, g}})), "auto");
  Value r = *gradient_call(gradient_radial_record(), {{nullptr, kGradientRed}, {nullptr, kGradientBlue}});
  EXPECT_EQ(outcome(gradient_call(gradient_method("angle"), {{nullptr, r}})), "none");
  EXPECT_EQ(outcome(gradient_call(gradient_method("focal-center"), {{nullptr, r}})), "(50%, 50%)");
  EXPECT_EQ(outcome(gradient_call(gradient_method("samples"), {{nullptr, g}})), "()");
  // The valid 0.1 is skipped over and both bad arguments are reported, at 12 and 13. The gradient
  // itself takes span 10.
  auto bad = gradient_call(gradient_method("samples"), {{nullptr, g}, {nullptr, ratio(0.1)}, {nullptr, Value::str("x")}, {nullptr, Value::boolean(true)}});
  ASSERT_FALSE(bad);
  ASSERT_EQ(bad.error().size(), 2u);
  EXPECT_EQ(bad.error()[0].message.str(), "expected ratio or angle, found string");
  EXPECT_EQ(bad.error()[1].span, 13u);
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_method("sample"), {{nullptr, g}})), "missing argument: t @100");
  EXPECT_EQ(gradient_error_of(gradient_call(gradient_method("sample"), {})), "missing argument: self @100");
}

// The order of the bindings is part of the expectation, so a new method needs its place in this
// string and in the one of the threaded test below.
TEST(GradientScope, SixteenFunctionsInOrder) {
  std::string names;
  for (const auto& [name, binding, key_hash] : gradient_type_scope()->bindings) names += std::string(name.view()) + " ";
  EXPECT_EQ(names, "linear radial conic sharp repeat kind stops space relative angle center radius focal-center "
                   "focal-radius sample samples ");
  EXPECT_EQ(gradient_linear_record().title, "Linear Gradient");
  EXPECT_EQ(gradient_radial_record().title, "Radial Gradient");
  EXPECT_EQ(gradient_conic_record().title, "Conic Gradient");
}

// Eight threads ask for the scope at once: it is built once, and every
// thread reads the same sixteen bindings in order. Run alone
// (--gtest_filter=GradientScope.EightThreads*) the threads are its first
// readers and race for the build.
TEST(GradientScope, EightThreadsAskingAtOnceShareOneBuild) {
  constexpr size_t kThreads = 8;
  std::array<const Scope*, kThreads> seen{};
  std::array<std::string, kThreads> names;
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  // Each thread writes only its own element of seen and names, so no lock is needed. The index is
  // captured by value because the loop variable changes while the threads run.
  for (size_t i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      // Holds every thread until all eight have arrived, so that the calls below overlap as
      // closely as possible.
      start.arrive_and_wait();
      seen[i] = gradient_type_scope();
      for (const auto& [name, binding, key_hash] : seen[i]->bindings)
        names[i] += std::string(name.view()) + " ";
    });
  // The arrays are read only after every thread has been joined, which makes their writes visible
  // here.
  for (std::thread& t : threads) t.join();
  // The count covers the whole process, so it must be 1 whether this test runs alone or after
  // others that already used the scope.
  EXPECT_EQ(gradient_type_scope_builds(), 1u);
  for (size_t i = 0; i < kThreads; ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(names[i], "linear radial conic sharp repeat kind stops space relative angle center radius "
                        "focal-center focal-radius sample samples ");
  }
}

}  // namespace
}  // namespace orvel::library
