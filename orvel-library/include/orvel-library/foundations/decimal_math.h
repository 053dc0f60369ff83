// Decimal arithmetic on the 16-byte Decimal: a sign, a scale from 0 to 28
// and a 96-bit coefficient.
//
// Every operation is exact when its result fits. A result that needs more
// than 28 fraction digits or more than 96 bits of coefficient is rounded to
// fit, ties to even (the last representable digit); only a result whose
// integer part needs more than 96 bits has no value, and the checked
// operations then return nothing. The same holds for division by zero.
// Decimals with another scale but the same value (1.5 and 1.50) compare
// equal; a zero is a zero whatever its sign. Nothing here allocates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/scalars.h"

namespace orvel::library {

inline constexpr uint32_t kDecimalMaxScale = 28;
// 2^96: the first coefficient that does not fit.
inline constexpr unsigned __int128 kDecimalCoefficientLimit = static_cast<unsigned __int128>(1)
                                                              << 96;

// Exact: sign, magnitude (the most negative integer included), scale 0.
inline Decimal decimal_from_int(int64_t v) { return Decimal::from_int(v); }

// The text form: an optional "+" or "-", decimal digits with at most one
// "." (which may come first), underscores ignored after the first digit.
// No exponent, no spaces. Nothing for any other text, for more than 28
// fraction digits and for a coefficient of 2^96 or more.
std::optional<Decimal> decimal_parse(std::string_view text);

// A finite float of magnitude below 2^96, expanded into decimal digits:
// factors of 2 are traded for factors of 10 while the coefficient allows,
// low bits that do not fit are dropped, and digits beyond 28 places are
// removed rounding half up. Nothing for NaN, infinities and larger floats.
std::optional<Decimal> decimal_from_float(double x);

// The nearest float of an integral decimal; for a fraction, the integer and
// fraction parts are converted apart and joined at the scale's precision.
double decimal_to_float(const Decimal& d);

std::optional<Decimal> decimal_add(const Decimal& a, const Decimal& b);
std::optional<Decimal> decimal_sub(const Decimal& a, const Decimal& b);
std::optional<Decimal> decimal_mul(const Decimal& a, const Decimal& b);
// Nothing for a zero divisor too.
std::optional<Decimal> decimal_div(const Decimal& a, const Decimal& b);
// The remainder of the truncated quotient, with the dividend's sign, at the
// larger of the two scales. Nothing for a zero divisor.
std::optional<Decimal> decimal_rem(const Decimal& a, const Decimal& b);
// a^n by repeated squaring; a negative n gives the reciprocal. Nothing when
// the power does not fit, and for a zero base with a negative n.
std::optional<Decimal> decimal_pow(const Decimal& a, int64_t n);

// Toward zero, scale 0, sign kept.
Decimal decimal_trunc(const Decimal& d);
// Toward negative and toward positive infinity, scale 0. Cannot overflow:
// a decimal with fraction digits is far below 2^96 - 1.
Decimal decimal_floor(const Decimal& d);
Decimal decimal_ceil(const Decimal& d);
// d minus its truncation: sign and scale kept.
Decimal decimal_fract(const Decimal& d);
// To at most `places` fraction digits, ties away from zero; a decimal with
// no more places than that comes back unchanged.
Decimal decimal_round(const Decimal& d, uint32_t places);
// The truncated value when it lies in the signed 64-bit range.
std::optional<int64_t> decimal_to_i64(const Decimal& d);

Decimal decimal_negate(const Decimal& d);
Decimal decimal_abs(const Decimal& d);
bool decimal_is_zero(const Decimal& d);

// -1, 0 or 1.
int decimal_compare(const Decimal& a, const Decimal& b);

// "−" (U+2212) for a negative non-zero decimal, the integer digits, and a
// point with exactly scale fraction digits when the scale is above zero.
void decimal_display(const Decimal& d, std::string& out);
// The same with the ASCII "-": the text that decimal_parse reads back.
void decimal_plain_text(const Decimal& d, std::string& out);

}  // namespace orvel::library
