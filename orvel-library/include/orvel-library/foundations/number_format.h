// The display text of numbers, as the string constructor and numbers placed
// in markup write them: negative numbers with the minus sign U+2212.
#pragma once

#include <cstdint>

#include "orvel-library/foundations/shared.h"

namespace orvel::library {

// n in `base` (2 to 36, the caller checks it), lower-case letters above 9.
// Built on the stack; only a result above 15 bytes allocates.
Str format_int_with_base(int64_t n, uint32_t base);

// The shortest digits that read back as x, positional, never an exponent;
// "NaN", "∞" and "−∞". Negative zero is not below zero and reads "-0".
Str format_float(double x);

}  // namespace orvel::library
