// What the data fuzz targets share: whether a read value can come back
// equal from its encoding.
#pragma once

#include <cmath>

#include "orvel-library/foundations/value.h"

namespace orvel::library::fuzzing {

// NaN is never equal to itself, and a datetime (made by the readers from
// its one-key private dictionary) is written as its repr string.
inline bool breaks_round_trip(const Value& v) {
  if (v.is(ValueKind::Float)) return std::isnan(v.as_float());
  if (v.is(ValueKind::Datetime)) return true;
  if (v.is(ValueKind::Array))
    for (const Value& item : v.as_array())
      if (breaks_round_trip(item)) return true;
  if (v.is(ValueKind::Dict))
    for (const auto& e : v.as_dict()->map)
      if (breaks_round_trip(e.value)) return true;
  return false;
}

}  // namespace orvel::library::fuzzing
