/*
 * Checks the ordering of two values, either as less, equal or greater, or as the error for pairs
 * that have no order. A table of pairs goes through compare_values, and order_text flattens each
 * outcome into a string to compare. A separate test nests arrays very deeply to show that the
 * comparison does not depend on the depth of the call stack.
 */
#include "orvel-library/foundations/ordering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lambdas.h"
#include "orvel-library/foundations/decimal_math.h"
#include "value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// The error is handled first because the result can be dereferenced just when it holds an
// ordering.
std::string order_text(const OrderResult& r) {
  if (!r) return "error: " + r.error().str();
  switch (*r) {
    case Ordering::Less:
      return "less";
    case Ordering::Equal:
      return "equal";
    case Ordering::Greater:
      return "greater";
  }
  // The cases above return for the three orderings; this line gives the function a result for any
  // other value.
  return "?";
}

using orvel::library::testing::pt;
using orvel::library::testing::em;
using orvel::library::testing::pct;
// Takes the percentage as printed: ordering_rel(50, Length{}) holds the ratio 0.5 and no length.
Value ordering_rel(double percent, Length len) { return Value::relative(Rel{len, Ratio{percent / 100}}); }
// The scale counts the fractional digits: scale 2 with magnitude 150 is 1.50, and scale 1 with
// magnitude 10 is 1.0, which must equal the integer 1.
Value ordering_dec(bool negative, uint32_t scale, uint64_t magnitude) {
  return Value::decimal(Decimal::from_parts(negative, scale, magnitude));
}
Value ordering_version(std::initializer_list<uint32_t> parts) { return Value::version(EcoVec<uint32_t>(parts)); }

}  // namespace

TEST(CompareValues, PairsOfKinds) {
  const double nan = std::nan("");
  // The expected text is either an ordering or a full error message. Errors come in two forms:
  // "integer and string" names kinds that do not compare, while "1pt with 1em" prints the values
  // when the kinds match but these values have no order.
  struct Case {
    Value a, b;
    const char* expected;
  };
  // Several pairs mark a boundary. Versions pad with zeros, so 1.2 equals 1.2.0, but a shorter
  // array is less than a longer one with the same start. Arrays stop at the first unequal item, so
  // (1, 3) is greater than (1, 2, 9). A relative length compares with a plain length or ratio when
  // its other part is zero; with both parts set it fails even against an equal value. Strings
  // order "Z" before "a".
  const Case cases[] = {
      {Value::boolean(false), Value::boolean(true), "less"},
      {vint(1), Value::float_(1.0), "equal"},
      {vint(2), Value::float_(1.5), "greater"},
      {Value::float_(-0.0), Value::float_(0.0), "equal"},
      {vint(1), ordering_dec(false, 1, 10), "equal"},
      {ordering_dec(true, 2, 150), vint(-1), "less"},
      {Value::float_(1.0), ordering_dec(false, 0, 1), "error: cannot compare float and decimal"},
      {Value::float_(nan), Value::float_(1.0), "error: cannot compare float.nan with 1"},
      {vint(3), Value::float_(nan), "error: cannot compare 3 with float.nan"},
      {vint(1), vstr("a"), "error: cannot compare integer and string"},
      {Value::none(), Value::none(), "error: cannot compare none and none"},
      {pt(1), em(1), "error: cannot compare 1pt with 1em"},
      {pt(0), em(1), "less"},
      {em(2), em(1), "greater"},
      {pt(2), ordering_rel(0, Length::pt(2)), "equal"},
      {pt(2), ordering_rel(10, Length::pt(2)), "error: cannot compare length and relative length"},
      {pct(50), ordering_rel(50, Length{}), "equal"},
      {pct(50), ordering_rel(50, Length::pt(1)), "error: cannot compare ratio and relative length"},
      {ordering_rel(50, Length{}), ordering_rel(40, Length{}), "greater"},
      {ordering_rel(0, Length::pt(1)), ordering_rel(0, Length::pt(3)), "less"},
      {ordering_rel(50, Length::pt(1)), ordering_rel(50, Length::pt(1)),
       "error: cannot compare 50% + 1pt with 50% + 1pt"},
      {Value::angle(Angle{1}), Value::angle(Angle{2}), "less"},
      {Value::fraction(Fr{2}), Value::fraction(Fr{1}), "greater"},
      {ordering_version({1, 2}), ordering_version({1, 2, 0}), "equal"},
      {ordering_version({1, 10}), ordering_version({1, 9}), "greater"},
      {ordering_version({1}), ordering_version({1, 0, 0, 1}), "less"},
      {ordering_version({4000000000u}), ordering_version({1}), "greater"},
      {vstr("Z"), vstr("a"), "less"},
      {vstr("ab"), vstr("a"), "greater"},
      {vstr(""), vstr("a"), "less"},
      {int_array({1, 2}), int_array({1, 2, 0}), "less"},
      {int_array({1, 3}), int_array({1, 2, 9}), "greater"},
      {varr({vint(1), vstr("a")}), int_array({1, 2}), "error: cannot compare string and integer"},
      {Value::datetime(Datetime::make_date(2024, 3, 1)),
       Value::datetime(Datetime::make_date(2024, 2, 29)), "greater"},
      {Value::datetime(Datetime::make_date(2023, 12, 31)),
       Value::datetime(Datetime::make_date(2024, 1, 1)), "less"},
      {Value::datetime(Datetime::make_datetime(2024, 1, 1, 10, 0, 0)),
       Value::datetime(Datetime::make_datetime(2024, 1, 1, 9, 59, 59)), "greater"},
      {Value::datetime(Datetime::make_time(1, 2, 3)), Value::datetime(Datetime::make_time(1, 2, 3)),
       "equal"},
      {Value::datetime(Datetime::make_date(2024, 1, 1)),
       Value::datetime(Datetime::make_datetime(2024, 1, 1, 0, 0, 0)),
       "error: cannot compare date and datetime"},
      {Value::duration(Duration{-1, -5}), Value::duration(Duration{-1, 0}), "less"},
      {Value::duration(Duration{2, 0}), Value::duration(Duration{1, 999}), "greater"},
      {Value::auto_(), vint(1), "error: cannot compare auto and integer"},
      {make_dict(), make_dict(), "error: cannot compare dictionary and dictionary"},
  };
  // The streamed text prints both operands on failure, since the expected string alone would not
  // tell which row of the table failed.
  for (const Case& c : cases)
    EXPECT_EQ(order_text(compare_values(c.a, c.b)), c.expected)
        << repr_string(c.a) << " against " << repr_string(c.b);
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
// The feature test is nested inside its own defined check because a compiler without __has_feature
// could not parse the call in a combined condition.
#define ORDERING_TEST_HAS_TSAN 1
#endif
#endif
#ifndef ORDERING_TEST_HAS_TSAN
// Gives the macro a value on every path, so the condition in the test below can use it directly.
#define ORDERING_TEST_HAS_TSAN 0
#endif

TEST(CompareValues, DeepArraysCompareWithoutOverflowingTheStack) {
#if defined(__SANITIZE_THREAD__) || ORDERING_TEST_HAS_TSAN
  // Ends the test here, before the nested values are built.
  GTEST_SKIP() << "too deep for ThreadSanitizer's shadow call stack";
#endif
  // The innermost integers are the sole difference between the two values, so the comparison has
  // to reach the bottom to find the answer.
  Value a = vint(1), b = vint(2);
  // Each pass wraps both values in one more single-item array, ending 50000 levels deep. A
  // comparison with one call per level would use that many stack frames. The values are also
  // destroyed at this depth when the test ends, so releasing them has to cope with it too.
  for (int i = 0; i < 50000; ++i) {
    a = varr({a});
    b = varr({b});
  }
  EXPECT_EQ(order_text(compare_values(a, b)), "less");
}
