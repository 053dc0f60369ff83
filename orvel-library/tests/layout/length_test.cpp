/*
 * Looks up native methods in the scopes of the length and angle types, calls them with built
 * argument lists and compares the result, printed as text or read as a float. Failures are
 * compared as text too, in the form "error: message @position | hint", so one string pins the
 * message, the place it points at and the hints. Most cases call the method with no styles at
 * hand; the last test builds an engine, styles and a call context first, since resolving em units
 * needs the font size in force.
 */
#include "orvel-library/layout/length.h"

#include <gtest/gtest.h>

#include <numbers>

#include "../foundations/native_call.h"
#include "orvel-library/text/text_elem.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// The scope is used without a null check, which holds because Length has one; NamesInOrder below
// tests for it before reading the scope of other kinds.
const FunctionRecord& length_fn(std::string_view name) {
  return scope_function(type_record_of(ValueKind::Length).scope(), name);
}
const FunctionRecord& angle_fn(std::string_view name) {
  return scope_function(type_record_of(ValueKind::Angle).scope(), name);
}
// Takes the absolute part in points and scales it to the raw units that Value::length stores,
// while em stays a plain factor. So len(2, 1) prints as `2pt + 1em`.
Value len(double pt, double em = 0) { return Value::length({pt * kUnitsPerPt, em}); }

}  // namespace

// Inputs are built from one unit and read in another, using relations that come out round: 72pt
// and 25.4mm are both one inch, and 10mm is one centimetre. Results are floats, hence "1.0" and
// not "1".
TEST(LengthUnits, ConversionsAreExact) {
  struct Case {
    const char* method;
    Value length;
    const char* expected;
  };
  const Case cases[] = {
      {"inches", len(72), "1.0"},
      {"pt", Value::length({kUnitsPerIn, 0}), "72.0"},
      {"inches", Value::length({25.4 * kUnitsPerMm, 0}), "1.0"},
      {"mm", Value::length({kUnitsPerCm, 0}), "10.0"},
      {"cm", Value::length({kUnitsPerMm * 10, 0}), "1.0"},
      {"pt", len(5, 0), "5.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run(length_fn(c.method), {{nullptr, c.length}}), c.expected) << c.method;
}

TEST(LengthUnits, EmPartNeedsContext) {
  EXPECT_EQ(run(length_fn("pt"), {{nullptr, len(2, 1)}}),
            "error: cannot convert a length with non-zero em units (`2pt + 1em`) to pt @100"
            " | use `length.to-absolute()` to resolve its em component (requires context)"
            " | or use `length.abs.pt()` instead to ignore its em component");
  // With no absolute part the message shows `1em` alone, and the method's own name appears in both
  // the error and the second hint.
  EXPECT_EQ(run(length_fn("inches"), {{nullptr, len(0, 1)}}),
            "error: cannot convert a length with non-zero em units (`1em`) to inches @100"
            " | use `length.to-absolute()` to resolve its em component (requires context)"
            " | or use `length.abs.inches()` instead to ignore its em component");
}

// Positions tell what is blamed: 100 is the call, 10 the value of the first argument and 21 the
// second argument as a whole. The receiver is simply the first positional argument, so leaving it
// out reads as a missing `self`.
TEST(LengthUnits, ArgumentErrors) {
  EXPECT_EQ(run(length_fn("mm"), {}), "error: missing argument: self @100");
  EXPECT_EQ(run(length_fn("mm"), {{nullptr, Value::angle({1})}}),
            "error: expected length, found angle @10");
  EXPECT_EQ(run(length_fn("mm"), {{nullptr, len(1)}, {"x", len(1)}}),
            "error: unexpected argument: x @21");
  EXPECT_EQ(run(angle_fn("deg"), {{nullptr, len(1)}}), "error: expected angle, found length @10");
}

TEST(AngleUnits, DegreesAndRadians) {
  auto rad = call_native(angle_fn("rad"), make_args({{nullptr, Value::angle({std::numbers::pi})}}));
  ASSERT_TRUE(rad);
  // Value::angle takes radians and rad hands them back unchanged, so exact equality is right here,
  // unlike for deg, which has to multiply.
  EXPECT_EQ(rad->as_float(), std::numbers::pi);
  auto deg = call_native(angle_fn("deg"), make_args({{nullptr, Value::angle({3.14})}}));
  ASSERT_TRUE(deg);
  // 3.14 * 180 / pi is about 179.9087, which lies 0.0087 from 179.9 and so just inside the
  // tolerance.
  EXPECT_NEAR(deg->as_float(), 179.9, 0.01);
  auto half = call_native(angle_fn("deg"), make_args({{nullptr, Value::angle({std::numbers::pi})}}));
  EXPECT_DOUBLE_EQ(half->as_float(), 180.0);
}

TEST(MeasureScopes, NamesInOrder) {
  auto names = [](ValueKind k) {
    std::vector<std::string> out;
    const TypeRecord& record = type_record_of(k);
    // A kind may have no scope at all; it then yields an empty list, just as an empty scope would.
    if (record.scope)
      for (const auto& entry : record.scope()->bindings) out.push_back(entry.key.str());
    return out;
  };
  EXPECT_EQ(names(ValueKind::Length),
            (std::vector<std::string>{"pt", "mm", "cm", "inches", "to-absolute"}));
  EXPECT_EQ(names(ValueKind::Angle), (std::vector<std::string>{"rad", "deg"}));
  EXPECT_TRUE(names(ValueKind::Ratio).empty());
  EXPECT_TRUE(names(ValueKind::Relative).empty());
  EXPECT_TRUE(names(ValueKind::Fraction).empty());
  EXPECT_EQ(names(ValueKind::Float),
            (std::vector<std::string>{"inf", "nan", "is-nan", "is-infinite", "signum", "from-bytes",
                                      "to-bytes"}));
}

TEST(AngleArgument, TakesTheFirstPositional) {
  // The named argument stands first but is passed over, so the angle is found in second place.
  Args args = make_args({{"x", len(1)}, {nullptr, Value::angle({2})}});
  auto angle = expect_angle_arg(args, "hue component");
  ASSERT_TRUE(angle);
  EXPECT_EQ(*angle, 2);
  Args empty = make_args({});
  EXPECT_EQ(expect_angle_arg(empty, "hue component").error()[0].message.str(),
            "missing argument: hue component");
  Args wrong = make_args({{nullptr, len(1)}});
  EXPECT_EQ(expect_angle_arg(wrong, "hue component").error()[0].message.str(),
            "expected angle, found length");
}

namespace {

// to-absolute with the styles of `set text(size: ...)` in force, or outside
// any context.
std::string to_absolute(Value length, std::optional<double> size_pt) {
  // The styles live at function level, not inside the branch, so that they outlast the call that
  // reads the chain built from them.
  EngineContext engine;
  CallContext context;
  Styles styles;
  if (size_pt) {
    Args set_args = make_args({{"size", len(*size_pt)}});
    auto set = element_record<TextElem>().set(engine, set_args);
    if (!set) return "set failed";
    styles = *set;
    context.styles = StyleChain(styles);
  }
  // Without a size, context.styles is never filled in, and that is what the method reports as an
  // unknown context.
  return outcome(call_func(Value::func_native(&length_fn("to-absolute")), engine, context,
                           make_args({{nullptr, length}})));
}

}  // namespace

// The em part is multiplied by the size and added to the absolute part: 6pt + 10em is 6 + 120 =
// 126pt at 12pt, and 6 + 60 = 66pt at 6pt.
TEST(LengthToAbsolute, ResolvesEmAtTheFontSizeInForce) {
  EXPECT_EQ(to_absolute(len(6, 10), 12), "126pt");
  EXPECT_EQ(to_absolute(len(0, 10), 12), "120pt");
  EXPECT_EQ(to_absolute(len(6, 10), 6), "66pt");
  EXPECT_EQ(to_absolute(len(0, 10), 6), "60pt");
  // Without em units the size is not needed, but the context still is.
  EXPECT_EQ(to_absolute(len(5), 12), "5pt");
  EXPECT_EQ(to_absolute(len(5), std::nullopt),
            "error: can only be used when context is known @100"
            " | try wrapping this in a `context` expression"
            " | the `context` expression should wrap everything that depends on this function");
}
