// What the operator files share: the kind-pair switch key, the measure
// results without NaN, and the mismatch messages.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library::operator_parts {

// One switch over both kinds.
constexpr int pair(ValueKind a, ValueKind b) { return static_cast<int>(a) * 64 + static_cast<int>(b); }
inline int pair_of(const Value& a, const Value& b) { return pair(a.kind(), b.kind()); }

inline double no_nan(double x) { return std::isnan(x) ? 0.0 : x; }
inline Length no_nan(Length l) { return {no_nan(l.abs), no_nan(l.em)}; }
inline Value length_result(Length l) { return Value::length(no_nan(l)); }
inline Value angle_result(double rad) { return Value::angle(Angle{no_nan(rad)}); }
inline Value ratio_result(double v) { return Value::ratio(Ratio{no_nan(v)}); }
inline Value fraction_result(double v) { return Value::fraction(Fr{no_nan(v)}); }
inline Value relative_result(Length len, double ratio) {
  return Value::relative(Rel{no_nan(len), Ratio{no_nan(ratio)}});
}

inline std::string long_name(const Value& v) { return std::string(type_of_value(v).long_name()); }

inline HintedMessage too_large() { return hinted("value is too large"); }

// A decimal operation answers nothing when its result leaves the range.
inline HintedResult<Value> decimal_result(std::optional<Decimal> d) {
  if (!d) return support::err(too_large());
  return Value::decimal(*d);
}

}  // namespace orvel::library::operator_parts
