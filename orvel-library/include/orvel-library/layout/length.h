// The measure types' scopes: the unit conversions of `length` and `angle`.
// Ratio, relative length and fraction have empty scopes; the float scope is
// float.h's. The values themselves are scalars.h's.
#pragma once

#include <string_view>

#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

namespace length_detail {
inline Angle read_angle(const Value& v) { return v.as_angle(); }
}  // namespace length_detail
template <>
struct Cast<Angle> : VariantCast<ValueKind::Angle, Angle, length_detail::read_angle> {};

// The first positional argument as an angle in radians; none left is the
// missing-argument error naming `component` ("hue component").
SourceResult<double> expect_angle_arg(Args& args, std::string_view component);

const Scope* length_type_scope();
const Scope* angle_type_scope();

// The larger of the two lengths, kept in `target`.
inline void scalar_set_max(double& target, double other) {
  if (other > target) target = other;
}

}  // namespace orvel::library
