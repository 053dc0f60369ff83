#include "orvel-library/foundations/int_text.h"

#include <optional>
#include <string>

#include "foundations/digits.h"

namespace orvel::library {

namespace {

constexpr std::string_view kUnicodeMinus = "\u2212";

// The digit's value, or 36 for a character that is no digit in any base.
inline uint32_t digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a') + 10;
  if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A') + 10;
  return 36;
}

// The digits into an unsigned magnitude m of at most `limit`; nothing or
// the first failure met. (A plain out-parameter keeps the hot loop free of
// result wrapping.)
inline std::optional<IntParseFailure> read_magnitude(std::string_view digits, uint32_t base,
                                                     uint64_t limit, uint64_t& m) {
  m = 0;
  if (base == 10) {
    // Sixteen digits stay below 10^16, far from any limit, so they need no
    // overflow check; a chunk with a non-digit is left to the loop below,
    // which reports it in order.
    size_t i = 0;
    uint64_t chunk;
    while (i < 16 && i + 8 <= digits.size() && digits::eight_digits(digits.data() + i, chunk)) {
      m = m * 100000000 + chunk;
      i += 8;
    }
    digits.remove_prefix(i);
    for (char c : digits) {
      uint32_t d = static_cast<uint32_t>(c - '0');
      if (d >= 10) return IntParseFailure::InvalidDigit;
      if (__builtin_mul_overflow(m, 10, &m) || __builtin_add_overflow(m, d, &m) || m > limit)
        return IntParseFailure::TooLarge;
    }
    return std::nullopt;
  }
  for (char c : digits) {
    uint32_t d = digit_value(c);
    if (d >= base) return IntParseFailure::InvalidDigit;
    if (__builtin_mul_overflow(m, base, &m) || __builtin_add_overflow(m, d, &m) || m > limit)
      return IntParseFailure::TooLarge;
  }
  return std::nullopt;
}

}  // namespace

support::Result<int64_t, IntParseFailure> parse_int_text(std::string_view text, uint32_t base) {
  std::string_view rest;
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    rest = text.substr(1);
  } else if (text.starts_with(kUnicodeMinus)) {
    negative = true;
    rest = text.substr(kUnicodeMinus.size());
  }
  if (negative) {
    if (rest.empty()) return support::err(IntParseFailure::Empty);
    if (rest == "+" || rest == "-") return support::err(IntParseFailure::InvalidDigit);
    if (rest[0] == '+') rest.remove_prefix(1);
    uint64_t m;
    if (auto failure = read_magnitude(rest, base, UINT64_MAX, m)) return support::err(*failure);
    if (m > uint64_t{1} << 63) return support::err(IntParseFailure::TooSmall);
    return static_cast<int64_t>(0 - m);
  }
  if (text.empty()) return support::err(IntParseFailure::Empty);
  rest = text;
  if (rest[0] == '+') {
    rest.remove_prefix(1);
    if (rest.empty()) return support::err(IntParseFailure::InvalidDigit);
  }
  uint64_t m;
  if (auto failure = read_magnitude(rest, base, INT64_MAX, m)) return support::err(*failure);
  return static_cast<int64_t>(m);
}

HintedMessage int_parse_error(IntParseFailure failure, bool base_given, int64_t base) {
  if (!base_given) base = 10;
  switch (failure) {
    case IntParseFailure::Empty:
      return hinted("string must not be empty");
    case IntParseFailure::InvalidDigit:
      if (base == 10) return hinted("string contains invalid digits");
      return hinted("string contains invalid digits for a base " + std::to_string(base) +
                    " integer");
    case IntParseFailure::TooLarge:
    case IntParseFailure::TooSmall: {
      HintedMessage m = hinted(failure == IntParseFailure::TooLarge ? "integer value is too large"
                                                                    : "integer value is too small");
      m.push_back("value does not fit into a signed 64-bit integer");
      m.push_back("try using a floating point number");
      return m;
    }
  }
  return hinted("invalid integer");
}

}  // namespace orvel::library
