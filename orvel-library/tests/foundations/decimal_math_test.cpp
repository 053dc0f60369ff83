/*
 * Checks fixed-point decimal arithmetic on numbers made of a sign, a coefficient below 2^96 and a
 * scale of up to 28 places. Operands are parsed from text, passed through one operation and mostly
 * compared as plain text, which pins the scale as well as the value: "0.50" and "0.5" would not
 * match. An operation with no result yields an empty optional, which the text helper turns into
 * "none", so failures are compared in the same way as values. The cases cluster around the two
 * limits, 96 bits and 28 places, where results have to be rounded or refused.
 */
#include "orvel-library/foundations/decimal_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvel::library;

namespace {

// Uses EXPECT rather than ASSERT because a fatal assertion can't return from a function that has a
// result. Text that fails to parse is reported and replaced by a default Decimal, so the calling
// test runs on.
Decimal DecimalMathD(std::string_view text) {
  auto d = decimal_parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal{});
}

std::string plain(const Decimal& d) {
  std::string out;
  decimal_plain_text(d, out);
  return out;
}

// Lets results of operations that can fail go straight into a text comparison, without unwrapping
// them first.
std::string plain(const std::optional<Decimal>& d) { return d ? plain(*d) : "none"; }

constexpr const char* kDecimalMathMax = "79228162514264337593543950335";  // 2^96 - 1

}  // namespace

TEST(DecimalParse, AcceptedForms) {
  struct Case {
    const char* text;
    const char* plain;
    uint32_t scale;
  };
  // An underscore is accepted once a digit has been read, even at the end or after the point:
  // "1_0.0_5_" reads as 10.05. Leading zeros use up no room, so 42 behind a long run of them still
  // parses, while trailing zeros after the point count towards the scale.
  const Case cases[] = {
      {"1.50", "1.50", 2},
      {"1_000", "1000", 0},
      {"1_0.0_5_", "10.05", 2},
      {"+7", "7", 0},
      {"-2.5", "-2.5", 1},
      {".5", "0.5", 1},
      {"-.25", "-0.25", 2},
      {"1.", "1", 0},
      {"000000000000000000000000000000000042", "42", 0},
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001", 28},
      {kDecimalMathMax, kDecimalMathMax, 0},
      {"7.9228162514264337593543950335", "7.9228162514264337593543950335", 28},
  };
  for (const Case& c : cases) {
    auto d = decimal_parse(c.text);
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_EQ(plain(*d), c.plain) << c.text;
    EXPECT_EQ(d->scale(), c.scale) << c.text;
  }
  // The coefficient keeps the trailing zero: 1.50 is held as 150 with scale 2, not as 15 with
  // scale 1.
  EXPECT_EQ(DecimalMathD("1.50").magnitude(), 150u);
}

TEST(DecimalParse, RefusedForms) {
  // Parsing doesn't round to make text fit: 2^96 and a digit in the 29th place are refused, and so
  // are surplus places that are all zeros. The Unicode minus U+2212 is refused here too, although
  // the decimal constructor takes it.
  for (const char* text :
       {"", "+", "-", ".", "_1", "-_1", "._5", "1e3", " 1", "1 ", "1.2.3", "--1", "0x10", "1,5",
        "\u22121", "79228162514264337593543950336", "0.00000000000000000000000000001",
        "1.00000000000000000000000000000"})
    EXPECT_FALSE(decimal_parse(text).has_value()) << text;
}

TEST(DecimalFromFloat, ExpandsBinaryDigits) {
  struct Case {
    double x;
    const char* plain;
  };
  // Zero loses its sign, and values too small for 28 places become 0 instead of failing. Doubles
  // between 2^95 and 2^96 lie 2^43 apart, so 2^96 - 2^43 is the largest one that still fits.
  const Case cases[] = {
      {0.1, "0.1000000000000000055511151231"},
      {3.14, "3.1400000000000001243449787565"},
      {1.5, "1.5"},
      {-1.5, "-1.5"},
      {0.0, "0"},
      {-0.0, "0"},
      {std::ldexp(1.0, 95), "39614081257132168796771975168"},
      {std::ldexp(1.0, 96) - std::ldexp(1.0, 43), "79228162514264328797450928128"},
      {1e-30, "0"},
      {5e-324, "0"},
      {123456789.0, "123456789"},
  };
  for (const Case& c : cases) EXPECT_EQ(plain(decimal_from_float(c.x)), c.plain) << c.x;
  // NaN, the infinities and magnitudes from 2^96 up have no decimal, unlike tiny values, which
  // turn into zero.
  for (double x : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL,
                   std::ldexp(1.0, 96), -1e30})
    EXPECT_FALSE(decimal_from_float(x).has_value()) << x;
}

TEST(DecimalToFloat, PartsJoinedAtTheScale) {
  // These comparisons are exact, with no tolerance, so the conversion has to give the very double
  // that the compiler makes of the same literal.
  EXPECT_EQ(decimal_to_float(DecimalMathD("3.8")), 3.8);
  EXPECT_EQ(decimal_to_float(DecimalMathD("-1.50")), -1.5);
  EXPECT_EQ(decimal_to_float(DecimalMathD("0.1")), 0.1);
  EXPECT_EQ(decimal_to_float(DecimalMathD("12345.6789")), 12345.6789);
  // 2^96 - 1 needs 96 significant bits and a double has 53, so both sides round to 2^96.
  EXPECT_EQ(decimal_to_float(DecimalMathD(kDecimalMathMax)), 79228162514264337593543950335.0);
  EXPECT_EQ(decimal_to_float(DecimalMathD("2.675")), 2.675);
}

TEST(DecimalArithmetic, AddAndSubtract) {
  EXPECT_EQ(plain(decimal_add(DecimalMathD("1.1"), DecimalMathD("2.2"))), "3.3");
  // The operand with fewer places is scaled up first: 1.5 becomes 150 at scale 2, and 150 + 25 =
  // 175 gives 1.75.
  EXPECT_EQ(plain(decimal_add(DecimalMathD("1.5"), DecimalMathD("0.25"))), "1.75");
  EXPECT_EQ(plain(decimal_add(DecimalMathD("-1.5"), DecimalMathD("0.25"))), "-1.25");
  // A zero result keeps the larger scale of the two operands.
  EXPECT_EQ(plain(decimal_sub(DecimalMathD("1"), DecimalMathD("1.00"))), "0.00");
  EXPECT_EQ(plain(decimal_sub(DecimalMathD("0.25"), DecimalMathD("1.5"))), "-1.25");
  EXPECT_EQ(plain(decimal_add(DecimalMathD("1"), DecimalMathD("0.0000000000000000000000000001"))),
            "1.0000000000000000000000000001");
  // At 96 bits: one more digit does not fit, so the sum is rounded to the
  // integer, ties to even both ways; past the integer part nothing is left.
  EXPECT_EQ(plain(decimal_add(DecimalMathD("79228162514264337593543950334"), DecimalMathD("0.5"))),
            "79228162514264337593543950334");
  // The tie lies between an odd and an even integer, so ...333.5 goes up to ...334, whereas
  // ...334.5 above went down to the same number.
  EXPECT_EQ(plain(decimal_add(DecimalMathD("79228162514264337593543950333"), DecimalMathD("0.5"))),
            "79228162514264337593543950334");
  EXPECT_EQ(plain(decimal_add(DecimalMathD("79228162514264337593543950333"), DecimalMathD("0.51"))),
            "79228162514264337593543950334");
  // The sum is 2^96 at scale 0. There are no places left to give up, so the addition fails.
  EXPECT_EQ(plain(decimal_add(DecimalMathD(kDecimalMathMax), DecimalMathD("1"))), "none");
  // The exact result ends in 335.5, a tie next to an odd number. Rounding to even would carry the
  // magnitude to 2^96, which doesn't fit.
  EXPECT_EQ(plain(decimal_sub(DecimalMathD("-79228162514264337593543950335"), DecimalMathD("0.5"))), "none");
  // Rounding that carries into 2^96 moves one more place.
  EXPECT_EQ(plain(decimal_add(DecimalMathD("7922816251426433759354395033.5"), DecimalMathD("0.09"))),
            "7922816251426433759354395034");
}

TEST(DecimalArithmetic, Multiply) {
  // Coefficients multiply and scales add: 15 * 225 = 3375 at scale 1 + 2 = 3.
  EXPECT_EQ(plain(decimal_mul(DecimalMathD("1.5"), DecimalMathD("2.25"))), "3.375");
  // The product's trailing zero stays, as 2 * 5 = 10 at scale 1 reads 1.0.
  EXPECT_EQ(plain(decimal_mul(DecimalMathD("-2"), DecimalMathD("0.5"))), "-1.0");
  EXPECT_EQ(plain(decimal_mul(DecimalMathD("-2"), DecimalMathD("0"))), "0");
  // Beyond 28 places: ties to even, up and down.
  EXPECT_EQ(plain(decimal_mul(DecimalMathD("0.0000000000000000000000000001"), DecimalMathD("0.5"))),
            "0.0000000000000000000000000000");
  // The exact product is 1.5 units of the last place, a tie that goes to the even 2; the 0.5 units
  // above went to 0.
  EXPECT_EQ(plain(decimal_mul(DecimalMathD("0.0000000000000000000000000003"), DecimalMathD("0.5"))),
            "0.0000000000000000000000000002");
  EXPECT_EQ(plain(decimal_mul(DecimalMathD("0.0000000000000000000000000003"), DecimalMathD("0.51"))),
            "0.0000000000000000000000000002");
  // The scales add up to exactly 28, so nothing is rounded.
  EXPECT_EQ(plain(decimal_mul(DecimalMathD("0.00000000000001"), DecimalMathD("0.00000000000001"))),
            "0.0000000000000000000000000001");
  // Beyond 96 bits: a product of two wide coefficients.
  EXPECT_EQ(plain(decimal_mul(DecimalMathD("7922816251426433759354395033.5"), DecimalMathD("10"))), kDecimalMathMax);
  // The exact square is 1 + 2e-28 + 1e-56. Its 56 places are cut to 28 and the last term
  // disappears.
  EXPECT_EQ(plain(decimal_mul(DecimalMathD("1.0000000000000000000000000001"),
                              DecimalMathD("1.0000000000000000000000000001"))),
            "1.0000000000000000000000000002");
  EXPECT_EQ(plain(decimal_mul(DecimalMathD(kDecimalMathMax), DecimalMathD("2"))), "none");
  EXPECT_EQ(plain(decimal_mul(DecimalMathD(kDecimalMathMax), DecimalMathD(kDecimalMathMax))), "none");
  // Dividing by ten through a factor of 0.1 loses nothing: the coefficient stays at 2^96 - 1 and
  // just the scale rises to 1.
  EXPECT_EQ(plain(decimal_mul(DecimalMathD(kDecimalMathMax), DecimalMathD("0.1"))), "7922816251426433759354395033.5");
}

TEST(DecimalArithmetic, DivideAndRemainder) {
  EXPECT_EQ(plain(decimal_div(DecimalMathD("1"), DecimalMathD("3"))), "0.3333333333333333333333333333");
  EXPECT_EQ(plain(decimal_div(DecimalMathD("2"), DecimalMathD("3"))), "0.6666666666666666666666666667");
  EXPECT_EQ(plain(decimal_div(DecimalMathD("-10"), DecimalMathD("4"))), "-2.5");
  EXPECT_EQ(plain(decimal_div(DecimalMathD("1"), DecimalMathD("0.01"))), "100");
  // An exact quotient isn't stripped below the dividend's two places here, while -10 / 4 above
  // gained the one place it needed.
  EXPECT_EQ(plain(decimal_div(DecimalMathD("1.00"), DecimalMathD("2"))), "0.50");
  EXPECT_EQ(plain(decimal_div(DecimalMathD("0"), DecimalMathD("-7"))), "0");
  EXPECT_EQ(plain(decimal_div(DecimalMathD("1"), DecimalMathD("0.00"))), "none");
  // The quotient is ten times the largest value, too big even at scale 0.
  EXPECT_EQ(plain(decimal_div(DecimalMathD(kDecimalMathMax), DecimalMathD("0.1"))), "none");
  EXPECT_EQ(plain(decimal_div(DecimalMathD(kDecimalMathMax), DecimalMathD("3"))), "26409387504754779197847983445");
  // The quotient keeps as many places as 96 bits allow, rounded to even.
  EXPECT_EQ(plain(decimal_div(DecimalMathD("100000"), DecimalMathD("3"))), "33333.333333333333333333333333");
  // 7 / 3e-28 is about 2.33e28. Its integer part already takes 29 digits, so no places fit behind
  // it.
  EXPECT_EQ(plain(decimal_div(DecimalMathD("7"), DecimalMathD("0.0000000000000000000000000003"))),
            "23333333333333333333333333333");
  // The quotient is about 1.26e-28, which rounds to one unit in the 28th place.
  EXPECT_EQ(plain(decimal_div(DecimalMathD("1"), DecimalMathD("7922816251426433759354395033.5"))),
            "0.0000000000000000000000000001");

  EXPECT_EQ(plain(decimal_rem(DecimalMathD("7.5"), DecimalMathD("2"))), "1.5");
  // The remainder takes the sign of the dividend, and the divisor's sign has no effect: -7 gives
  // -1 and 7 by -3 gives 1.
  EXPECT_EQ(plain(decimal_rem(DecimalMathD("-7"), DecimalMathD("3"))), "-1");
  EXPECT_EQ(plain(decimal_rem(DecimalMathD("7"), DecimalMathD("-3"))), "1");
  EXPECT_EQ(plain(decimal_rem(DecimalMathD("5"), DecimalMathD("0"))), "none");
  // Brought to scale 28, the dividend is far wider than 96 bits, and so is the quotient, yet the
  // remainder must be exact. By hand: 2^96 - 1 leaves 8 modulo 11 and 10^28 leaves 1, so 8 units
  // remain.
  EXPECT_EQ(plain(decimal_rem(DecimalMathD(kDecimalMathMax), DecimalMathD("0.0000000000000000000000000011"))),
            "0.0000000000000000000000000008");
  EXPECT_EQ(plain(decimal_rem(DecimalMathD("-12345.678"), DecimalMathD("0.0000000000000000000000000013"))),
            "-0.0000000000000000000000000005");
}

TEST(DecimalArithmetic, Powers) {
  EXPECT_EQ(plain(decimal_pow(DecimalMathD("2.5"), 2)), "6.25");
  EXPECT_EQ(plain(decimal_pow(DecimalMathD("1.1"), 10)), "2.5937424601");
  EXPECT_EQ(plain(decimal_pow(DecimalMathD("2"), -2)), "0.25");
  EXPECT_EQ(plain(decimal_pow(DecimalMathD("-3"), 3)), "-27");
  EXPECT_EQ(plain(decimal_pow(DecimalMathD("7.5"), 0)), "1");
  // INT64_MIN has no positive counterpart in 64 bits, so the exponent can't simply be negated, nor
  // could its steps be counted one by one.
  EXPECT_EQ(plain(decimal_pow(DecimalMathD("1"), INT64_MIN)), "1");
  EXPECT_EQ(plain(decimal_pow(DecimalMathD("0"), -1)), "none");
  EXPECT_EQ(plain(decimal_pow(DecimalMathD("10"), 29)), "none");
  // 10^28 fits while higher powers such as 10^32 don't, so an intermediate power beyond the one
  // asked for must not fail the result.
  EXPECT_EQ(plain(decimal_pow(DecimalMathD("10"), 28)), "10000000000000000000000000000");
}

TEST(DecimalArithmetic, TruncateFractionRound) {
  EXPECT_EQ(plain(decimal_trunc(DecimalMathD("-3.7"))), "-3");
  EXPECT_EQ(plain(decimal_trunc(DecimalMathD("0.9"))), "0");
  EXPECT_EQ(plain(decimal_fract(DecimalMathD("234.23949211"))), "0.23949211");
  EXPECT_EQ(plain(decimal_fract(DecimalMathD("-3.10"))), "-0.10");
  EXPECT_EQ(plain(decimal_round(DecimalMathD("7.123456789"), 6)), "7.123457");
  // Rounding to a given number of places takes ties away from zero, unlike the ties to even inside
  // add, multiply and divide: -6.5 gives -7, and 2.45 gives 2.5 where even would give 2.4.
  EXPECT_EQ(plain(decimal_round(DecimalMathD("-6.5"), 0)), "-7");
  EXPECT_EQ(plain(decimal_round(DecimalMathD("2.45"), 1)), "2.5");
  EXPECT_EQ(plain(decimal_round(DecimalMathD("2.449"), 1)), "2.4");
  // Asking for more places than the number has doesn't pad it with zeros.
  EXPECT_EQ(plain(decimal_round(DecimalMathD("1.5"), 5)), "1.5");
  EXPECT_EQ(plain(decimal_round(DecimalMathD("7.9228162514264337593543950335"), 0)), "8");

  EXPECT_EQ(decimal_to_i64(DecimalMathD("3.8")), 3);
  EXPECT_EQ(decimal_to_i64(DecimalMathD("-3.8")), -3);
  // The fraction is dropped before the range is checked, so this value still reaches INT64_MIN.
  EXPECT_EQ(decimal_to_i64(DecimalMathD("-9223372036854775808.9")), INT64_MIN);
  EXPECT_EQ(decimal_to_i64(DecimalMathD("9223372036854775807")), INT64_MAX);
  EXPECT_EQ(decimal_to_i64(DecimalMathD("9223372036854775808")), std::nullopt);
  EXPECT_EQ(decimal_to_i64(DecimalMathD("-9223372036854775809")), std::nullopt);
  // 10^19 is above 2^63 but below 2^64, so a check for 64 unsigned bits would let it through.
  EXPECT_EQ(decimal_to_i64(DecimalMathD("10000000000000000000")), std::nullopt);
}

TEST(DecimalCompare, ByValueAcrossScales) {
  EXPECT_EQ(decimal_compare(DecimalMathD("1.5"), DecimalMathD("1.50")), 0);
  EXPECT_EQ(decimal_compare(DecimalMathD("-0.00"), DecimalMathD("0")), 0);
  EXPECT_EQ(decimal_compare(DecimalMathD("-1"), DecimalMathD("0.5")), -1);
  EXPECT_EQ(decimal_compare(DecimalMathD("-1"), DecimalMathD("-1.5")), 1);
  // Both numbers have the same coefficient, 2^96 - 1, and differ in scale alone, so the scales
  // must enter the comparison.
  EXPECT_EQ(decimal_compare(DecimalMathD(kDecimalMathMax), DecimalMathD("7.9228162514264337593543950335")), 1);
  EXPECT_EQ(decimal_compare(DecimalMathD("0.0000000000000000000000000001"), DecimalMathD("0")), 1);
}

TEST(DecimalDisplay, MinusSignAndKeptScale) {
  std::string out;
  decimal_display(DecimalMathD("-1.50"), out);
  // Display writes U+2212 for the sign, where the plain text has an ASCII hyphen.
  EXPECT_EQ(out, "\u22121.50");
  out.clear();
  decimal_display(DecimalMathD("-0.00"), out);
  // A negative zero is shown without its sign but with its two places.
  EXPECT_EQ(out, "0.00");
  out.clear();
  decimal_display(DecimalMathD("0.05"), out);
  EXPECT_EQ(out, "0.05");
  out.clear();
  decimal_display(decimal_abs(DecimalMathD("-342.440")), out);
  EXPECT_EQ(out, "342.440");
  EXPECT_EQ(plain(decimal_negate(DecimalMathD("12345678901234567890.123"))), "-12345678901234567890.123");
}
