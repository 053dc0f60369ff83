#include <charconv>
#include <cmath>
#include <cstdint>

#include "orvel-html/css.h"
#include "orvel-utils/round.h"

namespace orvel::html {

void css_number(std::string& out, double x, int decimals) {
  // Below 10^15 scaled units the value rounds to k / 10^decimals for a
  // whole k, and a decimal of at most 15 significant digits is the shortest
  // text that reads back as its double: k's digits are written directly.
  static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
  if (decimals >= 0 && decimals <= 4) {
    const double scaled = x * kScale[decimals];
    const double magnitude = std::fabs(scaled);
    if (magnitude < 1e15) {
      // Halves away from zero, as `round_to_digits`; the difference is exact.
      auto k = static_cast<std::uint64_t>(magnitude);
      if (magnitude - static_cast<double>(k) >= 0.5) ++k;
      char buf[24];
      char* const end = buf + sizeof buf;
      char* p = end;
      int places = decimals;
      while (places > 0 && k % 10 == 0) {
        k /= 10;
        --places;
      }
      for (; places > 0; --places) {
        *--p = static_cast<char>('0' + k % 10);
        k /= 10;
      }
      if (p != end) *--p = '.';
      do {
        *--p = static_cast<char>('0' + k % 10);
        k /= 10;
      } while (k != 0);
      if (std::signbit(scaled)) *--p = '-';
      out.append(p, end);
      return;
    }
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

std::string css_length(const library::Length& length) {
  std::string out;
  CssSum sum(out);
  // Both terms are written when both are nonzero: the wrapper goes first,
  // so that nothing is shifted after.
  if (length.em != 0 && length.abs != 0) {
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
