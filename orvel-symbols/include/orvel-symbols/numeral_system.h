// The numeral systems that numbering patterns write counter values in.
//
// Contract: the thirty systems are constant data, looked up by the name a
// numbering pattern uses ("arabic", "roman", "chinese.simple", ...). A number
// is written only after `represent` accepted it; the written text of an
// accepted number never exceeds kMaxNumeralSymbols symbols, so a number that
// would write more (roman 10^18 is 10^12 symbols) is refused as too large and
// numbering falls back to digits. Nothing allocates except the caller's sink.
// Safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "support/result.h"

namespace orvel::symbols {

enum class NumeralKind : uint8_t {
  Positional = 0,
  Bijective = 1,
  Additive = 2,
  Symbolic = 3,
  FixedFromZero = 4,
  FixedFromOne = 5,
  Chinese = 6,
};

struct AdditiveSymbol {
  std::string_view symbol;
  uint64_t value;
};

struct NumeralSystem {
  std::string_view name;
  NumeralKind kind;
  std::span<const std::string_view> digits;  // positional, bijective, symbolic, fixed
  std::span<const AdditiveSymbol> additive;  // descending values; a last 0 writes zero
  bool simplified = false;                   // Chinese: else traditional
  bool lower = false;                        // Chinese: else upper ("financial") case
};

inline constexpr uint64_t kMaxNumeralSymbols = 1000;

enum class NumeralError : uint8_t { CannotRepresentZero, TooLarge };

struct RepresentedNumber {
  const NumeralSystem* system;
  uint64_t n;
};

std::span<const NumeralSystem> numeral_systems();
// nullptr for an unknown name.
const NumeralSystem* find_numeral_system(std::string_view name);

support::Result<RepresentedNumber, NumeralError> represent(const NumeralSystem& system,
                                                           uint64_t n);
// Appends the number's text.
void write_numeral(const RepresentedNumber& number, std::string& out);

}  // namespace orvel::symbols
