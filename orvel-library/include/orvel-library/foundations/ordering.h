// The one ordering of the language's values: the comparison operators,
// calc.min and max, and the array method sorted all read it. Equality is not
// derived from it (`==` is value_equal): many equal values, two nones or two
// equal colours, are not ordered at all.
//
// Each comparison answers an ordering or a plain message without span; the
// caller places it. Messages name the left operand first.
#pragma once

#include <cstdint>
#include <optional>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

enum class Ordering : int8_t { Less = -1, Equal = 0, Greater = 1 };

using OrderResult = support::Result<Ordering, Str>;

OrderResult compare_values(const Value& a, const Value& b);
// "cannot compare <repr> with <repr>" when either is NaN.
OrderResult compare_floats(double x, double y);
// Lengths whose absolute and em parts cannot be weighed against each other
// fail with their representations.
OrderResult compare_lengths(Length a, Length b);
OrderResult compare_relative_lengths(Rel a, Rel b);
// Two (absolute, em) pairs: by the absolute parts when both em parts are
// zero, by the em parts when both absolute parts are; nothing otherwise.
std::optional<Ordering> compare_scalar_pair(double abs1, double em1, double abs2, double em2);

}  // namespace orvel::library
