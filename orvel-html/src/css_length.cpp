#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "orvel-html/css.h"
#include "orvel-utils/round.h"

namespace orvel::html {

namespace {

// "00" to "99": whole numbers are written two digits per division.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `v` so that it ends just before `end`; returns its first byte.
char* write_whole(char* end, std::uint64_t v) {
  while (v >= 100) {
    const std::uint64_t pair = v % 100;
    v /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * pair, 2);
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// The whole part of `k` / 10^Places before `end`, then "." and the
// fraction's digits without trailing zeros (none for a whole value). The
// divisor is a constant in each instance, so no division instruction runs.
template <int Places>
char* write_scaled(char* end, std::uint64_t k, char** fraction_end) {
  constexpr std::uint64_t kDivisor = Places == 4 ? 10000 : Places == 3 ? 1000 : Places == 2 ? 100 : 10;
  std::uint64_t fraction = k % kDivisor;
  char* start = write_whole(end, k / kDivisor);
  char* p = end;
  if (fraction != 0) {
    char digits[4];
    if constexpr (Places == 4) {
      std::memcpy(digits, kDigitPairs + 2 * (fraction / 100), 2);
      std::memcpy(digits + 2, kDigitPairs + 2 * (fraction % 100), 2);
    } else if constexpr (Places == 2) {
      std::memcpy(digits, kDigitPairs + 2 * fraction, 2);
    } else {
      for (int i = Places - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
      }
    }
    int n = Places;
    while (digits[n - 1] == '0') --n;
    *p++ = '.';
    std::memcpy(p, digits, static_cast<std::size_t>(n));
    p += n;
  }
  *fraction_end = p;
  return start;
}

// The text of `x` rounded to `decimals` when it lies below 10^15 scaled
// units, in `buf` (32 bytes); the empty view otherwise.
std::string_view fast_css_number(char* buf, double x, int decimals) {
  // Below 10^15 scaled units the value rounds to k / 10^decimals for a
  // whole k, and a decimal of at most 15 significant digits is the shortest
  // text that reads back as its double: k's digits are written directly.
  static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
  if (decimals < 0 || decimals > 4) return {};
  const double scaled = x * kScale[decimals];
  const double magnitude = std::fabs(scaled);
  if (!(magnitude < 1e15)) return {};
  // Halves away from zero, as `round_to_digits`; the difference is exact.
  auto k = static_cast<std::uint64_t>(magnitude);
  if (magnitude - static_cast<double>(k) >= 0.5) ++k;
  char* const end = buf + 20;  // 15 whole digits and a sign fit before it
  char* stop = end;
  char* start;
  switch (decimals) {
    case 4: start = write_scaled<4>(end, k, &stop); break;
    case 3: start = write_scaled<3>(end, k, &stop); break;
    case 2: start = write_scaled<2>(end, k, &stop); break;
    case 1: start = write_scaled<1>(end, k, &stop); break;
    default: start = write_whole(end, k); break;
  }
  if (std::signbit(scaled)) *--start = '-';
  return {start, static_cast<std::size_t>(stop - start)};
}

}  // namespace

void css_number(std::string& out, double x, int decimals) {
  char fast[32];
  std::string_view text = fast_css_number(fast, x, decimals);
  if (!text.empty()) {
    out.append(text);
    return;
  }
  double rounded = utils::round_to_digits(x, static_cast<std::int16_t>(decimals));
  // Fixed form of the shortest round trip: above 2^53 the value is whole,
  // so 330 bytes hold any finite double.
  char buf[340];
  auto r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed);
  out.append(buf, r.ptr);
}

namespace {

void add_term(CssSum& sum, double value, std::string_view unit) {
  if (value == 0) return;
  if (sum.terms == 0) {
    css_number(sum.out, value, 4);
  } else if (value < 0) {
    sum.out += " - ";
    css_number(sum.out, -value, 4);
  } else {
    sum.out += " + ";
    css_number(sum.out, value, 4);
  }
  sum.out += unit;
  ++sum.terms;
}

}  // namespace

void css_sum_add_em(CssSum& sum, double em) { add_term(sum, em, "em"); }

void css_sum_add_pt(CssSum& sum, double abs) {
  add_term(sum, abs / library::kUnitsPerPt, "pt");
}

void css_sum_finish(CssSum& sum) {
  if (sum.terms == 0) {
    sum.out += '0';
  } else if (sum.terms > 1) {
    sum.out.insert(sum.start, "calc(");
    sum.out += ')';
  }
}

namespace {

// Appends `text` at `p`; returns the end.
char* put(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// "calc(<em>em + <pt>pt)" (or " - " before a negative absolute part) into
// `buf` (96 bytes); nullptr when a number needs the general writer.
char* two_term_length(char* buf, const library::Length& length) {
  char em[32];
  char pt[32];
  const double abs = length.abs / library::kUnitsPerPt;
  if (abs == 0) return nullptr;  // underflowed: the general writer drops the term
  std::string_view em_text = fast_css_number(em, length.em, 4);
  std::string_view pt_text = fast_css_number(pt, abs < 0 ? -abs : abs, 4);
  if (em_text.empty() || pt_text.empty()) return nullptr;
  char* p = put(buf, "calc(");
  p = put(p, em_text);
  p = put(p, abs < 0 ? "em - " : "em + ");
  p = put(p, pt_text);
  return put(p, "pt)");
}

}  // namespace

std::string css_length(const library::Length& length) {
  std::string out;
  CssSum sum(out);
  // Both terms are written when both are nonzero: the wrapper goes first,
  // so that nothing is shifted after.
  if (length.em != 0 && length.abs != 0) {
    // Composed on the stack, so that the text is allocated once at its size.
    char buf[96];
    if (char* end = two_term_length(buf, length)) return std::string(buf, end);
    out.reserve(32);
    out += "calc(";
    sum.start = out.size();
    css_sum_add_em(sum, length.em);
    css_sum_add_pt(sum, length.abs);
    out += ')';
    return out;
  }
  css_sum_add_em(sum, length.em);
  css_sum_add_pt(sum, length.abs);
  css_sum_finish(sum);
  return out;
}

void css_rel_length(const library::Rel& rel, std::string& out) {
  CssSum sum(out);
  if (rel.ratio.v != 0) {
    css_number(out, rel.ratio.v * 100, 2);
    out += '%';
    sum.terms = 1;
  }
  css_sum_add_em(sum, rel.len.em);
  css_sum_add_pt(sum, rel.len.abs);
  css_sum_finish(sum);
}

}  // namespace orvel::html
