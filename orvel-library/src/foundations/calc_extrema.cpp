// calc.norm, clamp, min and max.
#include <cmath>

#include "calc_numbers.h"
#include "orvel-library/foundations/calc.h"
#include "orvel-library/foundations/ordering.h"

namespace orvel::library {

namespace {

// Handed to the parameter as a function, which supplies the value when p is not given.
Value norm_default_p() { return Value::float_(2.0); }

// The magnitude that ranks highest in the IEEE total order: a NaN over any
// number, an infinity over every finite one.
double largest_magnitude(const std::vector<double>& values) {
  // Starting at 0 makes the result 0 when every value is zero, a case that Norm::call tests for.
  double m = 0;
  for (double v : values) {
    double a = std::fabs(v);
    // Comparisons with NaN are false, so without this early return a NaN would be skipped by the
    // test below.
    if (std::isnan(a)) return a;
    if (a > m) m = a;
  }
  return m;
}

// The special cases in call() come first and leave the scaled formula a nonzero, finite m or a
// NaN. A NaN m passes through the formula and comes out as NaN.
struct Norm {
  static constexpr NativeInfo info{
      .name = "norm",
      .title = "𝑝-Norm",
      .docs =
          "Calculates the p-norm of a sequence of values.\n\n```example\n"
          "#calc.norm(1, 2, -3, 0.5) \\\n#calc.norm(p: 3, 1, 2)\n```",
      .qualified_name = "norm",
  };
  static auto params() {
    return std::tuple{
        NamedFloatOr{"p",
                     "The value of $p$. Must be greater than zero.\n\nThe default, 2.0, gives the "
                     "Euclidean norm.",
                     &norm_default_p},
        Variadic<double>{"values",
                         "The sequence of values to calculate the p-norm of. Returns `0.0` if "
                         "empty."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Float); }
  static SourceResult<Value> call(Call&, Spanned<double> p, std::vector<double> values) {
    // Tested before the empty case, so a bad p is an error even without values. A p of zero would
    // also leave 1 / p without a finite value.
    if (p.value <= 0) return support::err(calc_error(p.span, "p must be greater than zero"));
    if (values.empty()) return Value::float_(0.0);
    double m = largest_magnitude(values);
    // As p grows, the norm approaches the largest magnitude, so an infinite p gives 3 for the
    // values 1 and -3.
    if (std::isinf(p.value) && p.value > 0) return Value::float_(m);
    // With all values zero, the scaling below would compute 0 / 0 and return NaN.
    if (m == 0) return Value::float_(0.0);
    // The scaled sum would divide infinity by itself into NaN.
    if (std::isinf(m)) return Value::float_(m);
    // Scaling by m keeps large and small values from overflowing or
    // vanishing in the powers.
    double s = 0;
    // Every ratio lies between 0 and 1 for finite values. For 3 and 4 with p = 2, m is 4, s is
    // 0.5625 + 1 = 1.5625, its root is 1.25 and the result is 5. Values of 3e200 and 4e200 work
    // the same way, though their squares would overflow.
    for (double v : values) s += std::pow(std::fabs(v) / m, p.value);
    return Value::float_(m * std::pow(s, 1 / p.value));
  }
};

// max < min, where the two kinds can be weighed; a NaN never is less.
bool bounds_reversed(const CalcNumber& min, const CalcNumber& max) {
  using K = CalcNumber::Kind;
  bool min_float = min.kind == K::Float, max_float = max.kind == K::Float;
  bool min_decimal = min.kind == K::Decimal, max_decimal = max.kind == K::Decimal;
  // A float and a decimal are not compared here; false lets the call go on to calc_arithmetic,
  // which weighs the same bounds together with the value.
  if ((min_float && max_decimal) || (min_decimal && max_float)) return false;
  // An integer bound is converted to the kind of the other bound, so only two integers reach the
  // last line.
  if (min_decimal || max_decimal) return decimal_compare(max.as_decimal(), min.as_decimal()) < 0;
  if (min_float || max_float) return max.as_float() < min.as_float();
  return max.i < min.i;
}

struct Clamp {
  static constexpr NativeInfo info{
      .name = "clamp",
      .title = "Clamp",
      .docs =
          "Clamps a number between a minimum and maximum value.\n\n```example\n"
          "#calc.clamp(5, 0, 4) \\\n#calc.clamp(5, 0, 10) \\\n#calc.clamp(5, 6, 10)\n```",
      .qualified_name = "clamp",
  };
  static auto params() {
    return std::tuple{Positional<CalcNumber>{"value", "The number to clamp."},
                      Positional<CalcNumber>{"min", "The inclusive minimum value."},
                      SpannedPositional<CalcNumber>{"max", "The inclusive maximum value."}};
  }
  static CastInfo returns() { return calc_number_output_info(); }
  static SourceResult<Value> call(Call& c, CalcNumber value, CalcNumber min,
                                  Spanned<CalcNumber> max_arg) {
    const CalcNumber& max = max_arg.value;
    // Runs before the value is considered, so reversed bounds such as 6 and 2 are reported at max
    // whatever the value is. The branches below rely on min not exceeding max.
    if (bounds_reversed(min, max))
      return support::err(calc_error(max_arg.span, "max must be greater than or equal to min"));
    // All three operands decide the kind, and the result takes it even when the value lies within
    // the bounds and is not changed.
    LW_TRY(auto kind, calc_arithmetic({&value, &min, &max}, c.span));
    switch (kind) {
      case CalcNumber::Kind::Int:
        // For 5 with bounds 6 and 10 the first test gives 6; with bounds 0 and 4 the smaller of 5
        // and 4 gives 4.
        return Value::integer(value.i < min.i ? min.i : std::min(value.i, max.i));
      case CalcNumber::Kind::Float:
        return clamp_floats(value.as_float(), min.as_float(), max.as_float(), c.span);
      case CalcNumber::Kind::Decimal: {
        Decimal v = value.as_decimal(), lo = min.as_decimal(), hi = max.as_decimal();
        if (decimal_compare(v, lo) < 0) return Value::decimal(lo);
        if (decimal_compare(v, hi) > 0) return Value::decimal(hi);
        return Value::decimal(v);
      }
    }
    return value.into_value();
  }

  // No clamped value exists for a NaN bound: it fails as comparing it does.
  static SourceResult<Value> clamp_floats(double v, double lo, double hi, SpanBits call) {
    // Both bounds are tested before a result is picked: v < lo and v > hi are false for a NaN
    // bound, which would let v through unclamped. A NaN value with ordinary bounds is returned as
    // NaN for the same reason.
    for (double bound : {lo, hi}) {
      if (!std::isnan(bound)) continue;
      auto order = compare_floats(bound, v);
      if (!order) return support::err(error_at(call, std::move(order).error()));
    }
    if (v < lo) return Value::float_(lo);
    if (v > hi) return Value::float_(hi);
    return Value::float_(v);
  }
};

// The first value, replaced by each later one that is strictly beyond it in
// the wanted direction: among equals the first wins.
SourceResult<Value> calc_extremum(std::vector<Spanned<Value>> values, SpanBits call,
                                  Ordering wanted) {
  if (values.empty()) return support::err(calc_error(call, "expected at least one value"));
  // Tracks the position and not a copy, so the winner can be moved out at the end. Each value is
  // compared only with the best so far.
  size_t best = 0;
  for (size_t i = 1; i < values.size(); ++i) {
    const Value &v = values[i].value, &b = values[best].value;
    // Two integers, the common case, in order without the general comparison.
    if (v.is(ValueKind::Int) && b.is(ValueKind::Int)) {
      // Strict comparison keeps the earlier of two equals: for the minimum of 3, 1, 1, best moves
      // to index 1 and stays there.
      if (wanted == Ordering::Less ? v.as_int() < b.as_int() : v.as_int() > b.as_int()) best = i;
      continue;
    }
    auto order = compare_values(v, b);
    // The error is placed on the later value of the pair, the one that could not be compared with
    // the best so far.
    if (!order) return support::err(error_at(values[i].span, std::move(order).error()));
    if (*order == wanted) best = i;
  }
  return std::move(values[best].value);
}

// Works on whatever compare_values can order, so the return type is any: the result is one of the
// arguments, unconverted.
struct Min {
  static constexpr NativeInfo info{
      .name = "min",
      .title = "Minimum",
      .docs =
          "Determines the minimum of a sequence of values.\n\n```example\n"
          "#calc.min(1, -3, -5, 20, 3, 6) \\\n#calc.min(\"pages\", \"are\", \"long\")\n```",
      .qualified_name = "min",
  };
  static auto params() {
    return std::tuple{SpannedVariadic<Value>{
        "values", "The sequence of values from which to extract the minimum. Must not be empty."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& c, std::vector<Spanned<Value>> values) {
    return calc_extremum(std::move(values), c.span, Ordering::Less);
  }
};

// Differs from Min only in the ordering it asks calc_extremum for; an empty argument list fails
// there for both.
struct Max {
  static constexpr NativeInfo info{
      .name = "max",
      .title = "Maximum",
      .docs =
          "Determines the maximum of a sequence of values.\n\n```example\n"
          "#calc.max(1, -3, -5, 20, 3, 6) \\\n#calc.max(\"pages\", \"are\", \"long\")\n```",
      .qualified_name = "max",
  };
  static auto params() {
    return std::tuple{SpannedVariadic<Value>{
        "values", "The sequence of values from which to extract the maximum. Must not be empty."}};
  }
  static CastInfo returns() { return CastInfo::any(); }
  static SourceResult<Value> call(Call& c, std::vector<Spanned<Value>> values) {
    return calc_extremum(std::move(values), c.span, Ordering::Greater);
  }
};

}  // namespace

const FunctionRecord& calc_norm() { return native_record<Norm>(); }
const FunctionRecord& calc_clamp() { return native_record<Clamp>(); }
const FunctionRecord& calc_min() { return native_record_by_cursor<Min>(); }
const FunctionRecord& calc_max() { return native_record_by_cursor<Max>(); }

}  // namespace orvel::library
