/*
 * Turns text into a double: an optional sign, then a decimal number or one of the words inf,
 * infinity and nan in either case. parse_float_text rewrites each U+2212 minus as an ASCII hyphen,
 * then parse_plain strips the sign, checks the spelling and leaves the digits to std::from_chars.
 * Text with any other spelling gives nullopt, while a number outside the range of double becomes
 * infinity or zero.
 */
#include "orvel-library/foundations/float_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace orvel::library {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Whether `s` (without its sign) is digits with at most one point and a
// digit on at least one side, then an optional exponent with digits.
bool is_number(std::string_view s) {
  size_t i = 0, n = s.size(), digits = 0;
  while (i < n && is_digit(s[i])) ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_digit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t start = i;
    while (i < n && is_digit(s[i])) ++i;
    if (i == start) return false;
  }
  return i == n;
}

// Whether a number that from_chars found out of range is too large (else
// it is too small): its first significant digit's place plus the exponent.
bool overflows(std::string_view s) {
  size_t i = 0, n = s.size();
  // In "1e400" the place is 1 and the exponent 400, so 401 > 0 means too large. In "0.001e-400"
  // two zeros after the point give place -2, and -402 means too small.
  long place = 0;
  bool seen = false, after_point = false;
  for (; i < n && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      after_point = true;
    } else if (seen) {
      if (!after_point) ++place;
    } else if (s[i] != '0') {
      seen = true;
      if (!after_point) place = 1;
    } else if (after_point) {
      --place;
    }
  }
  long exp = 0;
  if (i < n) {
    ++i;
    bool neg = i < n && s[i] == '-';
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    for (; i < n; ++i) exp = std::min(exp * 10 + (s[i] - '0'), 1L << 40);
    if (neg) exp = -exp;
  }
  return place + exp > 0;
}

std::optional<double> parse_plain(std::string_view text) {
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    // from_chars takes no leading plus, so the sign goes first. One sign is removed: "+-1" leaves
    // "-1", which is_number rejects.
    body.remove_prefix(1);
  }
  double magnitude;
  if (equals_ignoring_case(body, "inf") || equals_ignoring_case(body, "infinity")) {
    magnitude = std::numeric_limits<double>::infinity();
  } else if (equals_ignoring_case(body, "nan")) {
    magnitude = std::numeric_limits<double>::quiet_NaN();
  } else if (is_number(body)) {
    auto r = std::from_chars(body.data(), body.data() + body.size(), magnitude,
                             std::chars_format::general);
    // from_chars leaves magnitude unset when the result is out of range, so it must be given a
    // value here.
    if (r.ec == std::errc::result_out_of_range)
      magnitude = overflows(body) ? std::numeric_limits<double>::infinity() : 0.0;
    else if (r.ec != std::errc() || r.ptr != body.data() + body.size())
      return std::nullopt;
  } else {
    return std::nullopt;
  }
  // copysign keeps the sign of zero, so "-0" gives -0.0.
  return negative ? std::copysign(magnitude, -1.0) : magnitude;
}

}  // namespace

std::optional<double> parse_float_text(std::string_view text) {
  constexpr std::string_view kMinus = "\u2212";
  if (text.find(kMinus) == std::string_view::npos) return parse_plain(text);
  std::string replaced;
  replaced.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i, kMinus.size()) == kMinus) {
      replaced += '-';
      // The minus takes three bytes in UTF-8 and the hyphen one, so the reserved size is enough.
      i += kMinus.size();
    } else {
      replaced += text[i++];
    }
  }
  return parse_plain(replaced);
}

}  // namespace orvel::library
