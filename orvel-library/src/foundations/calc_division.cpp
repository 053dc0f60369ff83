// calc.rem, div-euclid, rem-euclid and quo: one skeleton (read, zero
// check, pick the arithmetic) with an operation per kind.
#include <climits>
#include <cmath>

#include "calc_numbers.h"
#include "orvel-library/foundations/calc.h"

namespace orvel::library {

namespace {

// Reported by both remainder functions when the decimal arithmetic yields no result.
constexpr std::string_view kTooSmall = "dividend too small compared to divisor";

// What one function does on each path; the dividend and divisor come in
// the path's kind.
struct DivisionOps {
  // Entries run only after divide has rejected a zero divisor, so they need no zero check of their
  // own. The integer entry must still handle the smallest integer divided by -1.
  SourceResult<Value> (*ints)(int64_t, int64_t, SpanBits call);
  SourceResult<Value> (*floats)(double, double, SpanBits call);
  SourceResult<Value> (*decimals)(const Decimal&, const Decimal&, SpanBits call);
};

// Control runs from the zero check to the choice of a common kind and then to one entry of ops.
// Both operands are converted to that kind before the call, so an entry never sees mixed kinds.
SourceResult<Value> divide(const CalcNumber& dividend, const Spanned<CalcNumber>& divisor,
                           SpanBits call, const DivisionOps& ops) {
  // Before the kinds are weighed: a float zero beside a decimal dividend is
  // a zero divisor, not a mix.
  if (divisor.value.is_zero())
    return support::err(calc_error(divisor.span, "divisor must not be zero"));
  LW_TRY(auto kind, calc_arithmetic({&dividend, &divisor.value}, call));
  switch (kind) {
    case CalcNumber::Kind::Int:
      return ops.ints(dividend.i, divisor.value.i, call);
    case CalcNumber::Kind::Float:
      return ops.floats(dividend.as_float(), divisor.value.as_float(), call);
    case CalcNumber::Kind::Decimal:
      return ops.decimals(dividend.as_decimal(), divisor.value.as_decimal(), call);
  }
  return support::err(calc_error(call, kTooLarge));
}

// Shared by the integer, float and decimal paths whose quotient cannot be represented.
SourceResult<Value> division_too_large(SpanBits call) {
  return support::err(calc_error(call, kTooLarge));
}

// The truncated remainder; by -1 it is 0, also for the smallest integer.
int64_t int_rem(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

// The dividend and divisor parameters, with the wording of each function.
template <const std::string_view& What>
auto division_params() {
  // These strings are built once for each What, on the first call, and outlive the returned tuple.
  static const std::string dividend = "The dividend of the " + std::string(What) + ".";
  static const std::string divisor = "The divisor of the " + std::string(What) + ".";
  // Only the divisor carries a span, because the zero check reports its error there. Other
  // failures point at the whole call.
  return std::tuple{Positional<CalcNumber>{"dividend", dividend},
                    SpannedPositional<CalcNumber>{"divisor", divisor}};
}
// The template takes its wording by reference, so each argument must be an object with static
// storage. A string literal could not be passed in its place.
constexpr std::string_view kRemainder = "remainder";
constexpr std::string_view kDivision = "division";
constexpr std::string_view kQuotient = "quotient";

// All three paths truncate towards zero, so the remainder takes its sign from the dividend: 7 and
// -3 give 1, while -7 and 3 give -1.
struct Rem {
  static constexpr NativeInfo info{
      .name = "rem",
      .title = "Remainder",
      .docs =
          "Calculates the remainder of two numbers.\n\nThe value `calc.rem(x, y)` always has "
          "the same sign as `x`, and is smaller in magnitude than `y`.\n\nThis can error if "
          "given a decimal input and the dividend is too small in magnitude compared to the "
          "divisor.\n\n```example\n#calc.rem(7, 3) \\\n#calc.rem(7, -3) \\\n"
          "#calc.rem(-7, 3)\n```",
      .qualified_name = "rem",
  };
  static auto params() { return division_params<kRemainder>(); }
  static CastInfo returns() { return calc_number_output_info(); }
  static SourceResult<Value> call(Call& c, CalcNumber dividend, Spanned<CalcNumber> divisor) {
    static constexpr DivisionOps ops{
        [](int64_t a, int64_t b, SpanBits) -> SourceResult<Value> {
          // A plain a % b would be undefined for INT64_MIN and -1, as the matching quotient 2^63
          // does not fit.
          return Value::integer(int_rem(a, b));
        },
        [](double a, double b, SpanBits) -> SourceResult<Value> {
          // Like the integer remainder, fmod keeps the sign of the dividend; an infinite dividend
          // gives NaN, not an error.
          return Value::float_(std::fmod(a, b));
        },
        [](const Decimal& a, const Decimal& b, SpanBits call) -> SourceResult<Value> {
          auto r = decimal_rem(a, b);
          if (!r) return support::err(calc_error(call, kTooSmall));
          return Value::decimal(*r);
        },
    };
    return divide(dividend, divisor, c.span, ops);
  }
};

// Picks the integer quotient that leaves a remainder from 0 up to, but not including, the
// magnitude of the divisor. Each path truncates first and then corrects by one step when the
// truncated remainder is negative.
struct DivEuclid {
  static constexpr NativeInfo info{
      .name = "div-euclid",
      .title = "Euclidean Division",
      .docs =
          "Performs euclidean division of two numbers.\n\nThe result of this computation is "
          "that of a division rounded to the integer `n` such that the dividend is greater "
          "than or equal to `n` times the divisor.\n\n```example\n#calc.div-euclid(7, 3) \\\n"
          "#calc.div-euclid(-7, 3)\n```",
      .qualified_name = "div_euclid",
  };
  static auto params() { return division_params<kDivision>(); }
  static CastInfo returns() { return calc_number_output_info(); }
  static SourceResult<Value> call(Call& c, CalcNumber dividend, Spanned<CalcNumber> divisor) {
    static constexpr DivisionOps ops{
        [](int64_t a, int64_t b, SpanBits call) -> SourceResult<Value> {
          // The true quotient is 2^63, one more than an int64_t holds, and the division itself
          // would be undefined.
          if (a == INT64_MIN && b == -1) return division_too_large(call);
          int64_t q = a / b;
          // The step goes against the sign of the divisor so that the remainder grows by |b|. For
          // -7 and 3, q goes from -2 to -3, leaving 2; for -7 and -3 it goes from 2 to 3, also
          // leaving 2. The step cannot overflow, since an extreme q needs a divisor of 1 or -1,
          // which leaves no remainder.
          if (a % b < 0) q = b > 0 ? q - 1 : q + 1;
          return Value::integer(q);
        },
        [](double a, double b, SpanBits) -> SourceResult<Value> {
          double q = std::trunc(a / b);
          // A NaN remainder compares false here, so q then stays as computed.
          if (std::fmod(a, b) < 0) q = b > 0 ? q - 1.0 : q + 1.0;
          return Value::float_(q);
        },
        [](const Decimal& a, const Decimal& b, SpanBits call) -> SourceResult<Value> {
          auto quotient = decimal_div(a, b);
          if (!quotient) return division_too_large(call);
          Decimal q = decimal_trunc(*quotient);
          auto r = decimal_rem(a, b);
          // The zero test matters because a zero decimal can carry a negative sign; stepping on it
          // would turn an exact quotient such as -2 into -3.
          if (r && r->negative() && !decimal_is_zero(*r)) {
            Decimal one = decimal_from_int(1);
            // Same direction as for integers: up for a negative divisor, down for a positive one.
            // The addition can itself run out of range, hence the check that follows.
            auto adjusted = b.negative() ? decimal_add(q, one) : decimal_sub(q, one);
            if (!adjusted) return division_too_large(call);
            q = *adjusted;
          }
          return Value::decimal(q);
        },
    };
    return divide(dividend, divisor, c.span, ops);
  }
};

// Takes the truncated remainder and adds |b| when it is negative, so the sign of the divisor has
// no influence: -7 gives 2 with both 3 and -3.
struct RemEuclid {
  static constexpr std::string_view kKeywords[] = {"modulo", "modulus"};
  static constexpr NativeInfo info{
      .name = "rem-euclid",
      .title = "Euclidean Remainder",
      .docs =
          "This calculates the least nonnegative remainder of a division.\n\nWarning: Due "
          "to a floating point round-off error, the remainder may equal the absolute value "
          "of the divisor if the dividend is much smaller in magnitude than the divisor and "
          "the dividend is negative. This only applies for floating point inputs.\n\nIn "
          "addition, this can error if given a decimal input and the dividend is too small "
          "in magnitude compared to the divisor.\n\n```example\n"
          "#calc.rem-euclid(7, 3) \\\n#calc.rem-euclid(-7, 3)\n```",
      .qualified_name = "rem_euclid",
      .keywords = kKeywords,
  };
  static auto params() { return division_params<kRemainder>(); }
  static CastInfo returns() { return calc_number_output_info(); }
  static SourceResult<Value> call(Call& c, CalcNumber dividend, Spanned<CalcNumber> divisor) {
    static constexpr DivisionOps ops{
        [](int64_t a, int64_t b, SpanBits) -> SourceResult<Value> {
          int64_t r = int_rem(a, b);
          if (r >= 0) return Value::integer(r);
          // |b| of the smallest integer is 2^63: the sum is exact in
          // unsigned arithmetic and lands in range.
          uint64_t magnitude = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
          // For a = -1 and b = INT64_MIN, r is -1 and magnitude is 2^63; the unsigned sum wraps to
          // 2^63 - 1, which is INT64_MAX.
          return Value::integer(static_cast<int64_t>(static_cast<uint64_t>(r) + magnitude));
        },
        [](double a, double b, SpanBits) -> SourceResult<Value> {
          double r = std::fmod(a, b);
          // The sum is rounded: -1e-20 and 3 give exactly 3.0, because the tiny part is lost
          // beside the divisor.
          return Value::float_(r < 0 ? r + std::fabs(b) : r);
        },
        [](const Decimal& a, const Decimal& b, SpanBits call) -> SourceResult<Value> {
          auto r = decimal_rem(a, b);
          if (!r) return support::err(calc_error(call, kTooSmall));
          // A zero with a negative sign is returned as it is; adding |b| would make the result
          // equal to the divisor's magnitude.
          if (!r->negative() || decimal_is_zero(*r)) return Value::decimal(*r);
          auto sum = decimal_add(*r, decimal_abs(b));
          if (!sum) return support::err(calc_error(call, kTooSmall));
          return Value::decimal(*sum);
        },
    };
    return divide(dividend, divisor, c.span, ops);
  }
};

// Final step of the float and decimal quotients: a floor that has no integer result becomes an
// error at the call.
SourceResult<Value> floored_quotient(const CalcNumber& quotient, SpanBits call) {
  auto q = floor_to_int(quotient);
  if (!q) return division_too_large(call);
  return Value::integer(*q);
}

struct Quo {
  static constexpr NativeInfo info{
      .name = "quo",
      .title = "Quotient",
      .docs =
          "Calculates the quotient (floored division) of two numbers.\n\nNote that this "
          "function will always return an integer, and will error if the resulting number "
          "exceeds the maximum or minimum value of an integer.\n\n```example\n"
          "$ \"quo\"(a, b) &= floor(a/b) \\\n  \"quo\"(14, 5) &= #calc.quo(14, 5) $\n```",
      .qualified_name = "quo",
  };
  static auto params() { return division_params<kQuotient>(); }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call& c, CalcNumber dividend, Spanned<CalcNumber> divisor) {
    static constexpr DivisionOps ops{
        [](int64_t a, int64_t b, SpanBits call) -> SourceResult<Value> {
          if (a == INT64_MIN && b == -1) return division_too_large(call);
          int64_t q = a / b;
          // Division truncates, so an inexact negative quotient is one too high: -7 / 2 gives -3
          // and becomes -4. Unlike div-euclid, this looks at both signs: -7 and -3 stay at 2 here
          // but give 3 there. An exact quotient is left alone, so INT64_MIN by 1 never reaches the
          // decrement.
          if ((a < 0) != (b < 0) && a % b != 0) --q;
          return Value::integer(q);
        },
        [](double a, double b, SpanBits call) -> SourceResult<Value> {
          // The quotient is already rounded to a double before it is floored, so 1.0 and 0.1 give
          // 10.
          return floored_quotient(CalcNumber::of_float(a / b), call);
        },
        [](const Decimal& a, const Decimal& b, SpanBits call) -> SourceResult<Value> {
          auto q = decimal_div(a, b);
          if (!q) return division_too_large(call);
          // The decimal quotient takes the same flooring step as the float one, so the result is
          // an integer and not a decimal.
          return floored_quotient(CalcNumber::of_decimal(*q), call);
        },
    };
    return divide(dividend, divisor, c.span, ops);
  }
};

}  // namespace

const FunctionRecord& calc_rem() { return native_record<Rem>(); }
const FunctionRecord& calc_div_euclid() { return native_record<DivEuclid>(); }
const FunctionRecord& calc_rem_euclid() { return native_record<RemEuclid>(); }
const FunctionRecord& calc_quo() { return native_record<Quo>(); }

}  // namespace orvel::library
