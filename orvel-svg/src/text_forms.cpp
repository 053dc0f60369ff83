#include "orvel-svg/text_forms.h"

#include <algorithm>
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
char* write_exponent_form(char* out, double x) {
  char buf[kMaxNumberChars];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view text(buf, static_cast<size_t>(end - buf));
  size_t e = text.find('e');
  out = std::copy_n(text.data(), e, out);
  *out++ = 'e';
  size_t i = e + 1;
  if (text[i] == '-') *out++ = '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  while (i + 1 < text.size() && text[i] == '0') ++i;
  return std::copy(text.begin() + static_cast<ptrdiff_t>(i), text.end(), out);
}

char* write_text(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

// A count of billionths below 1e15 in size, rounded from the value. The
// rounded value then has at most fifteen significant digits, so its
// shortest form is those digits: the count with the point put in and
// trailing zeros dropped, written without a float conversion. Whole counts
// of ones are integers ("-0" being "0"), and those below 1e-5 in size
// take the exponent form.
char* write_billionths(char* out, double rounded) {
  const auto n = static_cast<uint64_t>(std::abs(rounded));
  const uint64_t whole = n / 1000000000, fraction = n % 1000000000;
  if (fraction == 0) {
    if (rounded < 0 && whole != 0) *out++ = '-';
    return std::to_chars(out, out + 24, whole).ptr;
  }
  if (n < 10000) return write_exponent_form(out, rounded / 1e9);
  if (rounded < 0) *out++ = '-';
  out = std::to_chars(out, out + 24, whole).ptr;
  *out++ = '.';
  // The nine fraction digits, zeros leading, as the tail of 1ddddddddd.
  char digits[10];
  std::to_chars(digits, digits + sizeof digits, 1000000000 + fraction);
  size_t last = 9;
  while (digits[last] == '0') --last;
  return std::copy_n(digits + 1, last, out);
}

}  // namespace

char* write_number(char* out, double x) {
  if (std::isnan(x)) return write_text(out, "NaN");
  if (std::isinf(x)) return write_text(out, x < 0 ? "-inf" : "inf");
  double scaled = x * 1e9;
  if (std::abs(scaled) < 1e15) return write_billionths(out, std::round(scaled));
  // Beyond about 1.8e299 the product overflows: such values have no
  // fraction worth rounding and are written as they are.
  double r = std::isfinite(scaled) ? std::round(scaled) / 1e9 : x;
  if (r >= -kTwo63 && r < kTwo63 && r == std::trunc(r))
    return std::to_chars(out, out + kMaxNumberChars, static_cast<long long>(r)).ptr;
  if (std::abs(r) >= 1e-5 && std::abs(r) < kTwo63)
    return std::to_chars(out, out + kMaxNumberChars, r, std::chars_format::fixed).ptr;
  return write_exponent_form(out, r);
}

void append_number(std::string& out, double x) {
  char buf[kMaxNumberChars];
  out.append(buf, write_number(buf, x));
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
