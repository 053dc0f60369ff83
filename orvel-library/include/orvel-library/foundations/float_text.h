// Reading floats from text. The literal grammar is checked here first: an
// optional sign, then "inf", "infinity" or "nan" in any case, or digits with
// at most one point (a digit on at least one side) and an optional exponent.
// Only then does std::from_chars convert the digits, since it alone would
// refuse a leading "+" and accept forms such as "nan(...)". Every "−"
// (U+2212) reads as "-".
#pragma once

#include <optional>
#include <string_view>

namespace orvel::library {

// The nearest binary64, ties to even; infinities and zeros past the range;
// nothing for text that is not a float literal.
std::optional<double> parse_float_text(std::string_view text);

}  // namespace orvel::library
