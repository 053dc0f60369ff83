#include "orvel-svg/text_forms.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "support/expect.h"

namespace orvel::svg {

namespace {

constexpr double kTwo63 = 9223372036854775808.0;

// std::to_chars pads exponents to two digits and signs them ("1e-06",
// "1e+19"); the document form has neither.
void append_exponent_form(std::string& out, double x) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view text(buf, static_cast<size_t>(end - buf));
  size_t e = text.find('e');
  out.append(text.substr(0, e));
  out.push_back('e');
  size_t i = e + 1;
  if (text[i] == '-') out.push_back('-');
  if (text[i] == '-' || text[i] == '+') ++i;
  while (i + 1 < text.size() && text[i] == '0') ++i;
  out.append(text.substr(i));
}

// A whole number of billionths, not itself whole, below 1e15 in size.
void append_nanos(std::string& out, double nanos) {
  char buf[32];
  char* p = buf;
  if (nanos < 0) *p++ = '-';
  const auto n = static_cast<uint64_t>(std::abs(nanos));
  p = std::to_chars(p, buf + sizeof buf, n / 1000000000).ptr;
  *p++ = '.';
  uint64_t fraction = n % 1000000000;
  int digits = 9;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  for (int i = digits - 1; i >= 0; --i) {
    p[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  out.append(buf, static_cast<size_t>(p + digits - buf));
}

}  // namespace

void append_number(std::string& out, double x) {
  if (std::isnan(x)) {
    out.append("NaN");
    return;
  }
  if (std::isinf(x)) {
    out.append(x < 0 ? "-inf" : "inf");
    return;
  }
  // Beyond about 1.8e299 the product overflows: such values have no
  // fraction worth rounding and are written as they are.
  double scaled = x * 1e9;
  double r = std::isfinite(scaled) ? std::round(scaled) / 1e9 : x;
  if (r >= -kTwo63 && r < kTwo63 && r == std::trunc(r)) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(r));
    out.append(buf, end);
    return;
  }
  // Below 1e6 the rounded value has at most fifteen significant digits,
  // so its shortest form is those digits: the nanometre count with the
  // point put in and trailing zeros dropped, without a float conversion.
  if (std::abs(r) >= 1e-5 && std::abs(scaled) < 1e15) {
    append_nanos(out, std::round(scaled));
    return;
  }
  if (std::abs(r) >= 1e-5 && std::abs(r) < kTwo63) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed);
    out.append(buf, end);
    return;
  }
  append_exponent_form(out, r);
}

std::string svg_number(double x) {
  std::string out;
  append_number(out, x);
  return out;
}

namespace {

void expect_not_nan(const library::Transform& t) {
  for (double v : {t.a, t.b, t.c, t.d, t.e, t.f})
    if (std::isnan(v)) throw support::InvariantFailure("float is NaN");
}

void append_list(std::string& out, std::initializer_list<double> values) {
  bool first = true;
  for (double v : values) {
    if (!first) out.push_back(' ');
    first = false;
    append_number(out, v);
  }
}

}  // namespace

void append_transform(std::string& out, const library::Transform& t) {
  expect_not_nan(t);
  constexpr double kPt = 127.0;
  if (t.b == 0 && t.c == 0 && t.e == 0 && t.f == 0) {
    out.append("scale(");
    if (t.a == t.d)
      append_number(out, t.a);
    else
      append_list(out, {t.a, t.d});
  } else if (t.a == 1 && t.d == 1 && t.b == 0 && t.c == 0) {
    out.append("translate(");
    if (t.f == 0)
      append_number(out, t.e / kPt);
    else
      append_list(out, {t.e / kPt, t.f / kPt});
  } else {
    out.append("matrix(");
    append_list(out, {t.a, t.b, t.c, t.d, t.e / kPt, t.f / kPt});
  }
  out.push_back(')');
}

std::string svg_transform(const library::Transform& t) {
  std::string out;
  append_transform(out, t);
  return out;
}

void append_def_id(std::string& out, DefId id) {
  // Every glyph use writes one: the digits go into a buffer first and the
  // text grows once.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char buf[33];
  size_t n = 0;
  buf[n++] = id.letter;
  bool started = false;
  for (int i = 31; i >= 0; --i) {
    uint64_t word = i >= 16 ? id.key.hi : id.key.lo;
    unsigned digit = static_cast<unsigned>((word >> (4 * (i % 16))) & 0xF);
    if (digit == 0 && !started) continue;
    started = true;
    buf[n++] = kDigits[digit];
  }
  out.append(buf, n);
}

std::string def_id_text(DefId id) {
  std::string out;
  append_def_id(out, id);
  return out;
}

void append_def_url(std::string& out, DefId id) {
  out.append("url(#");
  append_def_id(out, id);
  out.push_back(')');
}

std::string def_url(DefId id) {
  std::string out;
  append_def_url(out, id);
  return out;
}

}  // namespace orvel::svg
