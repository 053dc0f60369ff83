/*
 * Checks the conversions between numbers and text in both directions: integers parsed in a base,
 * floats parsed from literal text, and both written back out. The tests are mostly tables of input
 * and expected result. The two directions do not mirror each other exactly: the parsers take
 * either the ASCII hyphen or U+2212 as a minus, while negative integers are written with U+2212.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orvel-library/foundations/float_text.h"
#include "orvel-library/foundations/int_text.h"
#include "orvel-library/foundations/number_format.h"

using namespace orvel::library;

namespace {

// "ok <n>" or the failure's message.
std::string number_text_parsed(std::string_view text, uint32_t base = 10, bool base_given = false) {
  auto r = parse_int_text(text, base);
  if (r) return "ok " + std::to_string(*r);
  // Only the message is compared here; the hints after it have a test of their own below.
  return std::string(int_parse_error(r.error(), base_given, base)[0].view());
}

}  // namespace

TEST(IntText, SignsDigitsAndLimits) {
  struct Case {
    const char* text;
    uint32_t base;
    const char* expected;
  };
  // The minus is taken off first and a plus may follow it, so -+42 is -42 but +-42 is invalid. A
  // lone minus leaves nothing and counts as empty, whereas a lone plus counts as a bad digit.
  // Among negatives, magnitudes up to 2^64 - 1 are reported as too small, and 2^64 itself as too
  // large.
  const Case cases[] = {
      {"42", 10, "ok 42"},
      {"+42", 10, "ok 42"},
      {"-42", 10, "ok -42"},
      {"\u221242", 10, "ok -42"},
      {"-+42", 10, "ok -42"},
      {"--42", 10, "string contains invalid digits"},
      {"+-42", 10, "string contains invalid digits"},
      {" 42", 10, "string contains invalid digits"},
      {"4_2", 10, "string contains invalid digits"},
      {"", 10, "string must not be empty"},
      {"-", 10, "string must not be empty"},
      {"\u2212", 10, "string must not be empty"},
      {"+", 10, "string contains invalid digits"},
      {"-+", 10, "string contains invalid digits"},
      {"ff", 16, "ok 255"},
      {"FF", 16, "ok 255"},
      {"z", 36, "ok 35"},
      {"0x1f", 16, "string contains invalid digits for a base 16 integer"},
      {"9", 8, "string contains invalid digits for a base 8 integer"},
      {"a", 10, "string contains invalid digits"},
      {"9223372036854775807", 10, "ok 9223372036854775807"},
      {"9223372036854775808", 10, "integer value is too large"},
      {"-9223372036854775808", 10, "ok -9223372036854775808"},
      {"-9223372036854775809", 10, "integer value is too small"},
      {"-18446744073709551615", 10, "integer value is too small"},
      {"-18446744073709551616", 10, "integer value is too large"},
      // The first failure met ends the parse.
      {"99999999999999999999x", 10, "integer value is too large"},
      {"-1000000000000000000000000000000000000000000000000000000000000000", 2,
       "ok -9223372036854775808"},
  };
  // The base counts as given whenever it is not 10, which is what adds the base to the invalid
  // digits message.
  for (const Case& c : cases) EXPECT_EQ(number_text_parsed(c.text, c.base, c.base != 10), c.expected) << c.text;
}

TEST(IntText, ErrorHints) {
  // No text is parsed here. The failure is turned straight into its message, and the base of 0
  // does not show in it.
  HintedMessage large = int_parse_error(IntParseFailure::TooLarge, false, 0);
  ASSERT_EQ(large.size(), 3u);
  EXPECT_EQ(large[1].view(), "value does not fit into a signed 64-bit integer");
  EXPECT_EQ(large[2].view(), "try using a floating point number");
  EXPECT_EQ(int_parse_error(IntParseFailure::TooSmall, true, 16).size(), 3u);
  // An explicit base 10 words invalid digits as without a base.
  EXPECT_EQ(int_parse_error(IntParseFailure::InvalidDigit, true, 10)[0].view(),
            "string contains invalid digits");
  EXPECT_EQ(int_parse_error(IntParseFailure::Empty, true, 2).size(), 1u);
}

TEST(FloatText, LiteralGrammar) {
  struct Case {
    const char* text;
    double value;
  };
  // Out of range is not a failure: 1e400 gives infinity and 1e-400 zero. The exponent alone does
  // not decide this. In the case ending in e-340 the thirty digits before it bring the value up to
  // about 1.23e-311, which a double can still hold as a subnormal.
  const Case accepted[] = {
      {"1e4", 1e4},      {"\u22121.5", -1.5}, {"1e\u22123", 0.001}, {"+2.5", 2.5},
      {".5", 0.5},       {"5.", 5.0},         {"1E+2", 100},        {"-0", -0.0},
      {"1e400", HUGE_VAL}, {"-1e400", -HUGE_VAL}, {"1e-400", 0.0},  {"4.9e-324", 4.9406564584124654e-324},
      {"inf", HUGE_VAL}, {"-Infinity", -HUGE_VAL}, {"InF", HUGE_VAL},
      {"0.00000000000000000000000000000000000000000000000000000001e-300", 0.0},
      {"123456789012345678901234567890e-340", 1.2345678901233e-311},
      {"0.000000000000000000000000000000000000000000000000000000000000000000001e380", HUGE_VAL},
      {"123456789012345678901234567890e-400", 0.0},
  };
  for (const Case& c : accepted) {
    auto v = parse_float_text(c.text);
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_EQ(*v, c.value) << c.text;
    // Since -0.0 equals 0.0, the sign bit is compared separately.
    EXPECT_EQ(std::signbit(*v), std::signbit(c.value)) << c.text;
  }
  // NaN is unequal to itself, so it cannot go in the table above. Its sign is still kept from the
  // text.
  auto nan = parse_float_text("NaN");
  ASSERT_TRUE(nan && std::isnan(*nan));
  EXPECT_FALSE(std::signbit(*nan));
  auto negative_nan = parse_float_text("-nan");
  ASSERT_TRUE(negative_nan && std::isnan(*negative_nan));
  EXPECT_TRUE(std::signbit(*negative_nan));

  // Several of these, such as 0x10, nan(1) and a leading space, are accepted by strtod, so the
  // grammar is narrower than the C library's.
  for (const char* text : {"", "1.5x", "1.5 ", " 1", ".", "e5", "1e", "1e+", "1_000", "0x10",
                           "nan(1)", "++1", "1..2", "infinit", "+-1", "1.2.3"})
    EXPECT_FALSE(parse_float_text(text).has_value()) << text;
}

TEST(NumberFormat, IntegersInABase) {
  EXPECT_EQ(format_int_with_base(0, 10).view(), "0");
  EXPECT_EQ(format_int_with_base(-5, 10).view(), "\u22125");
  EXPECT_EQ(format_int_with_base(4000, 16).view(), "fa0");
  EXPECT_EQ(format_int_with_base(-255, 16).view(), "\u2212ff");
  EXPECT_EQ(format_int_with_base(35, 36).view(), "z");
  EXPECT_EQ(format_int_with_base(INT64_MAX, 10).view(), "9223372036854775807");
  // The magnitude 2^63 does not fit in int64_t, so the digits cannot come from simply negating the
  // input. In base 2 it is a 1 and 63 zeros.
  EXPECT_EQ(format_int_with_base(INT64_MIN, 2).view(), "\u22121" + std::string(63, '0'));
  // 15 bytes stay inline, 16 do not.
  EXPECT_TRUE(format_int_with_base(999999999999999, 10).is_inline());
  // One more than the line before, which takes the text from 15 digits to 16.
  EXPECT_FALSE(format_int_with_base(1000000000000000, 10).is_inline());
}

TEST(NumberFormat, FloatsPositional) {
  struct Case {
    double x;
    const char* text;
  };
  // Floats are written without an exponent and with the fewest digits that read back the same, so
  // 0.1 + 0.2 needs seventeen. Negative zero keeps an ASCII hyphen, unlike -1.5, which gets
  // U+2212.
  const Case cases[] = {
      {1.0, "1"},
      {2.5, "2.5"},
      {1e8, "100000000"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "0.0000001"},
      {-1.5, "\u22121.5"},
      {-0.0, "-0"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {HUGE_VAL, "\u221E"},
      {-HUGE_VAL, "\u2212\u221E"},
      {1e21, "1000000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_float(c.x).view(), c.text) << c.x;
  // Sizes are in bytes. The smallest subnormal is 0. and 324 decimals.
  EXPECT_EQ(format_float(5e-324).size(), 2u + 324u);
  // U+2212 takes three bytes in UTF-8, and the largest double has 309 digits before the point.
  EXPECT_EQ(format_float(-1.7976931348623157e308).size(), 3u + 309u);
}
