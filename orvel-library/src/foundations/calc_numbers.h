// The numbers of the calculation module and what its functions share: the
// argument kinds CalcNumber, IntOrFloat and AngleOrNumber as cast targets,
// parameters that hand the body their value's span, the rule that picks
// integer, float or decimal arithmetic for several operands, and
// floor_to_int with its sibling conversions.
//
// Every body runs after all parameters are read and leftovers rejected; a
// check on one argument reports at that argument's span, everything else
// (results, overflow, mixing) at the call's.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native_cursor.h"
#include "orvel-library/foundations/native.h"

namespace orvel::library {

// An integer, a float or a decimal.
struct CalcNumber {
  enum class Kind : uint8_t { Int, Float, Decimal };
  Kind kind = Kind::Int;
  int64_t i = 0;
  double f = 0;
  Decimal d;

  static CalcNumber of_int(int64_t v) { return {Kind::Int, v, 0, {}}; }
  static CalcNumber of_float(double v) { return {Kind::Float, 0, v, {}}; }
  static CalcNumber of_decimal(Decimal v) { return {Kind::Decimal, 0, 0, v}; }

  // An integer converted to the nearest double; not for decimals.
  double as_float() const { return kind == Kind::Int ? static_cast<double>(i) : f; }
  // An integer converted exactly; not for floats.
  Decimal as_decimal() const { return kind == Kind::Int ? decimal_from_int(i) : d; }
  bool is_zero() const;
  Value into_value() const;
};

// An integer or a float.
struct IntOrFloat {
  bool is_int = true;
  int64_t i = 0;
  double f = 0;
  double as_float() const { return is_int ? static_cast<double>(i) : f; }
  CalcNumber number() const { return is_int ? CalcNumber::of_int(i) : CalcNumber::of_float(f); }
};

// An integer, a float or an angle, all read as radians.
struct AngleOrNumber {
  double radians = 0;
};

template <>
struct Cast<CalcNumber> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Int) || v.is(ValueKind::Float) || v.is(ValueKind::Decimal);
  }
  static HintedResult<CalcNumber> cast(Value v);
  static CastInfo describe();
};
template <>
struct Cast<IntOrFloat> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int) || v.is(ValueKind::Float); }
  static HintedResult<IntOrFloat> cast(Value v);
  static CastInfo describe();
};
template <>
struct Cast<AngleOrNumber> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Int) || v.is(ValueKind::Float) || v.is(ValueKind::Angle);
  }
  static HintedResult<AngleOrNumber> cast(Value v);
  static CastInfo describe();
};

// integer | float | decimal: what pow, clamp, rem, div-euclid, rem-euclid,
// fract and round describe as their result.
CastInfo calc_number_output_info();

// A positional, required parameter whose body also gets the value's span.
template <class T>
struct SpannedPositional {
  using Out = Spanned<T>;
  std::string_view name;
  std::string_view docs = "";
  template <class List>  // Args, or the call wrapper's ArgCursor
  SourceResult<Out> take(List& args) const {
    auto taken = args.take_positional_value();
    if (!taken) return support::err(args.missing_argument_error(name));
    auto cast = Cast<T>::cast(std::move(taken->value));
    if (!cast) return support::err(hinted_error_at(taken->span, std::move(cast).error()));
    return Out{std::move(*cast), taken->span};
  }
  void describe(ParamInfo& p) const {
    p.input = Cast<T>::describe();
    p.positional = p.required = true;
  }
};

// A named float with a default (take_named_float): the last occurrence with
// its span; the default's span is detached.
struct NamedFloatOr {
  using Out = Spanned<double>;
  std::string_view name;
  std::string_view docs;
  Value (*default_value)();
  template <class List>
  SourceResult<Out> take(List& args) const {
    std::optional<Spanned<double>> given;
    if constexpr (requires { args.template take_named_spanned<double>(name); }) {
      LW_TRY(auto g, args.template take_named_spanned<double>(name));
      given = g;
    } else {
      LW_TRY(auto g, take_named_spanned<double>(args, name));
      given = g;
    }
    if (given) return *given;
    return Out{default_value().as_float(), kDetachedSpan};
  }
  void describe(ParamInfo& p) const {
    p.input = Cast<double>::describe();
    p.named = true;
    p.default_value = default_value;
  }
};

// Every positional argument, each kept with its span; all failing casts
// reported together.
template <class T>
struct SpannedVariadic {
  using Out = std::vector<Spanned<T>>;
  std::string_view name;
  std::string_view docs = "";
  template <class List>
  SourceResult<Out> take(List& args) const {
    Out out;
    // Room for every item at once: min and max take short lists often.
    if constexpr (requires { args.size(); })
      out.reserve(args.size());
    else
      out.reserve(args.items.size());
    DiagList errors;
    while (auto taken = args.take_positional_value()) {
      auto cast = Cast<T>::cast(std::move(taken->value));
      if (cast) {
        out.push_back({std::move(*cast), taken->span});
        continue;
      }
      for (const Diagnostic& d : hinted_error_at(taken->span, std::move(cast).error()))
        errors.push_back(d);
    }
    if (!errors.empty()) return support::err(std::move(errors));
    return out;
  }
  void describe(ParamInfo& p) const {
    p.input = Cast<T>::describe();
    p.positional = p.variadic = p.required = true;
  }
};

// "cannot apply this operation to a decimal and a float" with the hint to
// cast the decimal with float(value).
HintedMessage decimal_float_mix_error();

// The arithmetic several operands are combined in: integers alone stay
// integers, a float makes it float, a decimal decimal; a decimal with a
// float is the mixing error at the call's span.
SourceResult<CalcNumber::Kind> calc_arithmetic(std::initializer_list<const CalcNumber*> operands,
                                               SpanBits call_span);

// A plain message at a span.
DiagList calc_error(SpanBits span, std::string_view message);
inline constexpr std::string_view kTooLarge = "the result is too large";

enum class RoundDirection : uint8_t { Floor, Ceil, Trunc };
// A number as an integer, rounded in the direction: a float whose rounded
// magnitude is 2^63 or more fails, NaN gives 0; a decimal must land in the
// signed 64-bit range. The failure is kTooLarge.
std::optional<int64_t> round_to_int(const CalcNumber& n, RoundDirection direction);
inline std::optional<int64_t> floor_to_int(const CalcNumber& n) {
  return round_to_int(n, RoundDirection::Floor);
}

}  // namespace orvel::library
