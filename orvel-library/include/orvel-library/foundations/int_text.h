// Reading integers from text: one pass, no allocation. A leading "-" or
// "−" (U+2212) makes the rest the magnitude of a negative number, read into
// 64 unsigned bits so that the smallest integer needs no special case;
// otherwise the text is read as a signed 64-bit number with an optional "+".
// Digits are "0"-"9" and, above base 10, letters of either case; nothing
// else (spaces, underscores, prefixes) is a digit.
#pragma once

#include <cstdint>
#include <string_view>

#include "orvel-library/foundations/diag.h"
#include "support/result.h"

namespace orvel::library {

enum class IntParseFailure : uint8_t { Empty, InvalidDigit, TooLarge, TooSmall };

// `base` from 2 to 36; the caller checks it.
support::Result<int64_t, IntParseFailure> parse_int_text(std::string_view text, uint32_t base);

// The message of a failed parse, with its hints; the base shown is the
// given one or 10.
HintedMessage int_parse_error(IntParseFailure failure, bool base_given, int64_t base);

}  // namespace orvel::library
