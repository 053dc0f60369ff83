// Durations: the duration type (its constructor `duration` and the unit
// methods `seconds` to `weeks`) and the checked arithmetic that the `+` and
// `*` operators apply to durations.
//
// A Duration is whole seconds (signed 64-bit) and nanoseconds of the same
// sign below 10^9 in magnitude; every result here keeps that form. Nothing
// wraps: a result whose seconds leave the 64-bit range fails with "value is
// too large", the language's overflow text, which the caller puts at the
// call or the operator.
#pragma once

#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/scalars.h"

namespace orvel::library {

namespace cast_detail {
inline Duration read_duration(const Value& v) { return v.as_duration(); }
}  // namespace cast_detail
template <>
struct Cast<Duration> : VariantCast<ValueKind::Duration, Duration, cast_detail::read_duration> {};

// a + b: seconds and nanoseconds added apart, then one second moved so that
// the signs agree.
HintedResult<Duration> add_durations(Duration a, Duration b);
// d × factor: the length in seconds as a float, times the factor, rounded to
// the nearest nanosecond. NaN and lengths outside the 64-bit seconds fail.
HintedResult<Duration> scale_duration(Duration d, double factor);
// The length in seconds as a float, nanoseconds included.
double duration_seconds_f64(Duration d);

// The type's constructor and its scope of unit methods.
const FunctionRecord* duration_type_constructor();
const Scope* duration_type_scope();

}  // namespace orvel::library
