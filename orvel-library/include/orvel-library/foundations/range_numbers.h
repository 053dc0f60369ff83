// The numbers a call of `range` gives, without their array: a `for` loop
// over such a call walks them one at a time instead of holding them all.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvel-library/foundations/args.h"

namespace orvel::library {

struct RangeNumbers {
  int64_t start = 0;
  int64_t step = 1;
  std::size_t count = 0;
};

// Takes `args` as a call of `range` takes them, with the same errors in the
// same order (leftover arguments last), and gives its numbers.
SourceResult<RangeNumbers> range_numbers(Args& args);

}  // namespace orvel::library
