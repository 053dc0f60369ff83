// calc.pow, exp, sqrt, root, log and ln.
#include <climits>
#include <cmath>

#include "calc_numbers.h"
#include "orvel-library/foundations/calc.h"

namespace orvel::library {

namespace {

// Compared exactly with the base in float_power and Log, so a base one rounding step away takes
// the general path instead.
constexpr double kEuler = 2.718281828459045;

// Zero and normal floats, and integers of 32 bits, are exponents.
SourceResult<void> check_exponent(const Spanned<IntOrFloat>& e) {
  const IntOrFloat& x = e.value;
  // This bound makes the later casts in Pow lossless: a non-negative exponent to uint32_t for
  // int_pow, and either sign to int32_t for float_powi.
  if (x.is_int && (x.i < INT32_MIN || x.i > INT32_MAX))
    return support::err(calc_error(e.span, "exponent is too large"));
  // std::isnormal is false for zero, which is a permitted exponent, so zero has to be let through
  // separately.
  if (!x.is_int && x.f != 0 && !std::isnormal(x.f))
    return support::err(calc_error(e.span, "exponent may not be infinite, subnormal, or NaN"));
  return {};
}

// Exact, or nothing when the power leaves the 64-bit range. The base is not
// squared after the last bit it is needed for, so no spurious overflow.
std::optional<int64_t> int_pow(int64_t base, uint32_t exponent) {
  // Square-and-multiply from the lowest bit. For 3^5, with bits 101, acc becomes 3, base goes 9
  // then 81, and acc ends as 243. An exponent of 0 skips the loop and gives 1, whatever the base.
  int64_t acc = 1;
  while (exponent != 0) {
    if (exponent & 1) {
      if (__builtin_mul_overflow(acc, base, &acc)) return std::nullopt;
      if (exponent == 1) break;
    }
    exponent >>= 1;
    // At least one set bit is left after the shift, so this square or a higher power of it would
    // still be multiplied into acc. An overflow here therefore means the true result does not fit
    // either.
    if (__builtin_mul_overflow(base, base, &base)) return std::nullopt;
  }
  return acc;
}

// x^n by squaring, as pow takes a float base to an integer exponent.
double float_powi(double x, int32_t n) {
  // The sign is only remembered and n is never negated, so INT32_MIN needs no special case.
  // Division truncates toward zero, so a negative n walks up to -1 and odd steps leave a remainder
  // of -1, hence the tests against 0 rather than 1. For 2^-3, r starts at 2, x becomes 4, r
  // becomes 8, and the reciprocal gives 0.125.
  bool negative = n < 0;
  double r = (n % 2 != 0) ? x : 1.0;
  while (n != -1 && n != 0 && n != 1) {
    n /= 2;
    x *= x;
    if (n % 2 != 0) r *= x;
  }
  if (negative) r = 1.0 / r;
  // With NaN replaced here, the NaN test in float_power cannot fire for this path.
  return std::isnan(r) ? 0.0 : r;
}

// Picks the routine by base first and exponent type second, so bases e and 2 use exp and exp2 even
// for integer exponents. The exponent must have passed check_exponent, since an integer one is
// narrowed to 32 bits below.
SourceResult<Value> float_power(double base, const IntOrFloat& e, SpanBits call) {
  double r;
  if (base == kEuler) {
    r = std::exp(e.as_float());
  } else if (base == 2.0) {
    r = std::exp2(e.as_float());
  } else if (!e.is_int) {
    r = std::pow(base, e.f);
  } else {
    r = float_powi(std::isnan(base) ? 0.0 : base, static_cast<int32_t>(e.i));
  }
  // Catches cases such as -8 to the power 0.5, where std::pow has no real result. An overflow to
  // infinity is not an error and is returned as a float.
  if (std::isnan(r)) return support::err(calc_error(call, "the result is not a real number"));
  return Value::float_(r);
}

// The exponent carries its span because check_exponent reports there; the base needs none, as the
// failures that involve it are reported at the call.
struct Pow {
  static constexpr NativeInfo info{
      .name = "pow",
      .title = "Power",
      .docs =
          "Raises a value to some exponent.\n\n```example\n#calc.pow(2, 3) \\\n"
          "#calc.pow(decimal(\"2.5\"), 2)\n```",
      .qualified_name = "pow",
  };
  static auto params() {
    return std::tuple{
        Positional<CalcNumber>{"base",
                               "The base of the power.\n\nIf this is a decimal, the exponent can "
                               "only be an integer."},
        SpannedPositional<IntOrFloat>{"exponent", "The exponent of the power."}};
  }
  static CastInfo returns() { return calc_number_output_info(); }
  static SourceResult<Value> call(Call& c, CalcNumber base, Spanned<IntOrFloat> exponent) {
    const IntOrFloat& e = exponent.value;
    // Tested before the arithmetic is chosen, so it covers integer, float and decimal bases alike.
    // It matters because int_pow and float_powi would both answer 1 for 0^0.
    if (e.as_float() == 0 && base.is_zero())
      return support::err(calc_error(c.span, "zero to the power of zero is undefined"));
    LW_TRY_VOID(check_exponent(exponent));
    CalcNumber e_number = e.number();
    // A decimal base with a float exponent stops here, which is why the decimal case below can
    // read e.i without looking at is_int.
    LW_TRY(auto kind, calc_arithmetic({&base, &e_number}, c.span));
    switch (kind) {
      case CalcNumber::Kind::Int:
        if (e.i >= 0) {
          auto r = int_pow(base.i, static_cast<uint32_t>(e.i));
          if (!r) return support::err(calc_error(c.span, kTooLarge));
          return Value::integer(*r);
        }
        // A negative exponent leaves the integers: pow(2, -3) has two integer operands but returns
        // the float 0.125.
        return float_power(base.as_float(), e, c.span);
      case CalcNumber::Kind::Float:
        return float_power(base.as_float(), e, c.span);
      case CalcNumber::Kind::Decimal: {
        auto r = decimal_pow(base.d, e.i);
        if (!r) return support::err(calc_error(c.span, kTooLarge));
        return Value::decimal(*r);
      }
    }
    return support::err(calc_error(c.span, kTooLarge));
  }
};

struct Exp {
  static constexpr NativeInfo info{
      .name = "exp",
      .title = "Exponential",
      .docs = "Raises a value to some exponent of e.\n\n```example\n#calc.exp(1)\n```",
      .qualified_name = "exp",
  };
  static auto params() {
    return std::tuple{SpannedPositional<IntOrFloat>{"exponent", "The exponent of the power."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Float); }
  static SourceResult<Value> call(Call& c, Spanned<IntOrFloat> exponent) {
    LW_TRY_VOID(check_exponent(exponent));
    double r = std::exp(exponent.value.as_float());
    // Only NaN is refused; a large exponent such as 1000 overflows to infinity and is returned.
    if (std::isnan(r)) return support::err(calc_error(c.span, "the result is not a real number"));
    return Value::float_(r);
  }
};

bool sqrt_below_zero(const IntOrFloat& x) { return x.is_int ? x.i < 0 : x.f < 0; }

struct Sqrt {
  static constexpr NativeInfo info{
      .name = "sqrt",
      .title = "Square Root",
      .docs =
          "Calculates the square root of a number.\n\n```example\n#calc.sqrt(16) \\\n"
          "#calc.sqrt(2.5)\n```",
      .qualified_name = "sqrt",
  };
  static auto params() {
    return std::tuple{SpannedPositional<IntOrFloat>{
        "value", "The number whose square root to calculate. Must be non-negative."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Float); }
  static SourceResult<Value> call(Call&, Spanned<IntOrFloat> value) {
    // Without this test std::sqrt would turn a negative number into NaN. Negative zero and NaN do
    // not compare below zero, so both go on to std::sqrt.
    if (sqrt_below_zero(value.value))
      return support::err(calc_error(value.span, "cannot take square root of negative number"));
    return Value::float_(std::sqrt(value.value.as_float()));
  }
};

struct Root {
  static constexpr NativeInfo info{
      .name = "root",
      .title = "Root",
      .docs =
          "Calculates the real nth root of a number.\n\nIf the number is negative, then n "
          "must be odd.\n\n```example\n#calc.root(16.0, 4) \\\n#calc.root(27.0, 3)\n```",
      .qualified_name = "root",
  };
  static auto params() {
    return std::tuple{Positional<double>{"radicand", "The expression to take the root of."},
                      SpannedPositional<int64_t>{"index", "The value of $n$."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Float); }
  static SourceResult<Value> call(Call&, double radicand, Spanned<int64_t> index) {
    int64_t n = index.value;
    // Must come before the reciprocal, which would otherwise divide by zero.
    if (n == 0) return support::err(calc_error(index.span, "cannot take the 0th root of a number"));
    double inverse = 1.0 / static_cast<double>(n);
    if (radicand < 0) {
      if (n % 2 == 0)
        return support::err(
            calc_error(index.span, "negative numbers do not have a real nth root when n is even"));
      // std::pow gives NaN for a negative base with a fractional exponent, so the root is taken of
      // the magnitude and the sign put back: root(-27, 3) is -(27^(1/3)), about -3. Negative odd
      // indices work too, root(-8, -3) being about -0.5.
      return Value::float_(-std::pow(-radicand, inverse));
    }
    return Value::float_(std::pow(radicand, inverse));
  }
};

// Exactly 10.0, so a call without a base takes the log10 branch in Log.
Value log_default_base() { return Value::float_(10.0); }

SourceResult<void> check_log_value(const Spanned<IntOrFloat>& value) {
  const IntOrFloat& x = value.value;
  // NaN is not "not above zero".
  if (x.is_int ? x.i <= 0 : x.f <= 0)
    return support::err(calc_error(value.span, "value must be strictly positive"));
  return {};
}

struct Log {
  static constexpr NativeInfo info{
      .name = "log",
      .title = "Logarithm",
      .docs =
          "Calculates the logarithm of a number.\n\nIf the base is not specified, the "
          "logarithm is calculated in base 10.\n\n```example\n#calc.log(100)\n```",
      .qualified_name = "log",
  };
  static auto params() {
    return std::tuple{
        SpannedPositional<IntOrFloat>{
            "value", "The number whose logarithm to calculate. Must be strictly positive."},
        NamedFloatOr{"base", "The base of the logarithm. May not be zero.", &log_default_base}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Float); }
  static SourceResult<Value> call(Call& c, Spanned<IntOrFloat> value, Spanned<double> base) {
    LW_TRY_VOID(check_log_value(value));
    double b = base.value;
    // A negative normal base and a base of 1 pass this test. They surface later as NaN or as a
    // division by zero, which the final isfinite test turns into an error at the call.
    if (!std::isnormal(b))
      return support::err(
          calc_error(base.span, "base may not be zero, NaN, infinite, or subnormal"));
    double x = value.value.as_float();
    double r;
    // The dedicated functions avoid the rounding of a quotient of two logarithms: log10(1000) is
    // 3, while log(1000) / log(10) can come out just below it.
    if (b == kEuler) {
      r = std::log(x);
    } else if (b == 2.0) {
      r = std::log2(x);
    } else if (b == 10.0) {
      r = std::log10(x);
    } else {
      r = std::log(x) / std::log(b);
    }
    // A NaN value gets past check_log_value and is stopped here, as is an infinite one.
    if (!std::isfinite(r))
      return support::err(calc_error(c.span, "the result is not a real number"));
    return Value::float_(r);
  }
};

struct Ln {
  static constexpr NativeInfo info{
      .name = "ln",
      .title = "Natural Logarithm",
      .docs = "Calculates the natural logarithm of a number.\n\n```example\n#calc.ln(calc.e)\n```",
      .qualified_name = "ln",
  };
  static auto params() {
    return std::tuple{SpannedPositional<IntOrFloat>{
        "value", "The number whose logarithm to calculate. Must be strictly positive."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Float); }
  static SourceResult<Value> call(Call& c, Spanned<IntOrFloat> value) {
    LW_TRY_VOID(check_log_value(value));
    double r = std::log(value.value.as_float());
    // Narrower than the isfinite test in Log: a NaN value is not infinite, so it comes back as a
    // NaN float.
    if (std::isinf(r)) return support::err(calc_error(c.span, "result close to -inf"));
    return Value::float_(r);
  }
};

}  // namespace

const FunctionRecord& calc_pow() { return native_record_by_cursor<Pow>(); }
const FunctionRecord& calc_exp() { return native_record<Exp>(); }
const FunctionRecord& calc_sqrt() { return native_record<Sqrt>(); }
const FunctionRecord& calc_root() { return native_record<Root>(); }
const FunctionRecord& calc_log() { return native_record<Log>(); }
const FunctionRecord& calc_ln() { return native_record<Ln>(); }

}  // namespace orvel::library
