/*
 * Writes floats, lengths, string literals, label names and parenthesised lists as source text, and
 * splits durations into units. Number output goes through format_float_repr, which tries digits
 * taken from a whole count of steps and otherwise rounds and lays out the digits of std::to_chars;
 * length_repr and rel_length_repr build on it. Text is walked by code point with next_char, and
 * ICU properties decide what may stand bare and what is escaped. The functions keep no state
 * between calls.
 */
#include "orvel-library/foundations/format.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "orvel-utils/round.h"
#include "support/expect.h"

namespace orvel::library {

void fatal(std::string message) { throw support::InvariantFailure(std::move(message)); }

namespace {

// The shortest digits of x in positional form (never an exponent).
std::string shortest_fixed(double x) { return shortest_fixed_text(x); }

// The shortest digits in exponent form, as "1.5e-7" (no "+", no leading zeros).
std::string shortest_exponent(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string s(buf, r.ptr);
  auto e = s.find('e');
  std::string mantissa = s.substr(0, e);
  std::string_view exp = std::string_view(s).substr(e + 1);
  bool negative = !exp.empty() && exp[0] == '-';
  // For 1.5e-07 the sign is noted and dropped, and 07 becomes 7; the size test keeps one zero for
  // an exponent of 00.
  if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.remove_prefix(1);
  while (exp.size() > 1 && exp[0] == '0') exp.remove_prefix(1);
  return mantissa + "e" + (negative ? "-" : "") + std::string(exp);
}

// Powers of ten that doubles hold exactly, for the places a repr rounds to.
constexpr double kExactPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};

// The shortest digits of `rounded`, the nearest double to steps / 10^places,
// written from the whole number `steps` (non-zero, below 10^15 in size):
// a decimal of at most fifteen significant digits is the shortest form of
// its nearest double, so no float conversion is needed.
std::string steps_text(double steps, int places) {
  char buf[40];
  char* p = buf;
  if (steps < 0) *p++ = '-';
  char digits[20];
  // Digits are stored last first. With steps 1250 and places 2, skip becomes 1 and the output is
  // 12, a point and 5; with steps 5 the whole part is 0 and the missing place is filled, giving
  // 0.05. Since steps is non-zero, the zero skip stops within the stored digits.
  int n = 0;
  for (auto v = static_cast<uint64_t>(std::fabs(steps)); v != 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
  int skip = 0;  // trailing zeros of the fraction
  while (skip < places && digits[skip] == '0') ++skip;
  const int fraction = places - skip;
  for (int i = n - 1; i >= places; --i) *p++ = digits[i];
  if (n <= places) *p++ = '0';
  if (fraction > 0) {
    *p++ = '.';
    for (int i = places - 1; i >= skip; --i) *p++ = i < n ? digits[i] : '0';
  }
  return std::string(buf, p);
}

}  // namespace

std::string shortest_fixed_text(double x) {
  // to_chars' fixed form prints every digit of the binary value beyond 2^53
  // (1e23 as 99999999999999991611392); the shortest digits of the
  // scientific form, laid out without exponent, read back the same.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view s(buf, r.ptr - buf);
  std::string out;
  if (s.front() == '-') {
    out += '-';
    s.remove_prefix(1);
  }
  // x must be finite: the text of inf or nan has no exponent to find.
  size_t e = s.find('e');
  int exp = 0;
  // from_chars accepts a minus but no plus, so the added comparison steps over a plus.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exp);
  std::string digits;
  for (char c : s.substr(0, e))
    if (c != '.') digits += c;
  // For 1.5e-7 the digits are 15 and point is -6, giving "0.", six zeros and 15. For 123.45 point
  // is 3 and splits the five digits, and for 1e23 it is 24, so 23 zeros follow the 1.
  int point = exp + 1;  // digits before the decimal point
  int n = static_cast<int>(digits.size());
  if (point >= n) {
    out += digits;
    out.append(point - n, '0');
  } else if (point > 0) {
    out += digits.substr(0, point) + "." + digits.substr(point);
  } else {
    out += "0.";
    out.append(-point, '0');
    out += digits;
  }
  return out;
}

std::string format_float_repr(double x, std::optional<int16_t> places, bool force_fraction,
                              std::string_view suffix) {
  // The table of powers ends at 14 places. NaN and the infinities fail the size test and are dealt
  // with further down.
  if (places && *places >= 0 && *places < 15 && std::fabs(x) < 9007199254740992.0) {
    // The common case of a few places: the digits come from the rounded
    // count of steps, checked to be the value rounding gives.
    const double steps = std::round(x * kExactPowers[*places]);
    const double rounded = utils::round_to_digits(x, *places);
    const double size = std::fabs(rounded);
    // steps_text needs a non-zero count below 1e15. With force_fraction, sizes under 1e-4 must
    // fall through to the exponent form.
    if (steps != 0 && std::fabs(steps) < 1e15 && steps / kExactPowers[*places] == rounded &&
        (!force_fraction || size >= 1e-4)) {
      std::string out = steps_text(steps, *places);
      if (force_fraction && out.find('.') == std::string::npos) out += ".0";
      out += suffix;
      return out;
    }
  }
  if (places) x = utils::round_to_digits(x, *places);
  std::string out;
  if (std::isnan(x) || std::isinf(x)) {
    // Infinity keeps its sign and NaN gets none. With the suffix pt the text is float.inf * 1pt,
    // since a unit cannot follow a name directly.
    if (std::isinf(x) && x < 0) out = "-";
    out += std::isnan(x) ? "float.nan" : "float.inf";
    if (!suffix.empty()) {
      out += " * 1";
      out += suffix;
    }
    return out;
  }
  if (force_fraction) {
    double m = std::fabs(x);
    if (m >= 1e16 || (m != 0 && m < 1e-4)) {
      out = shortest_exponent(x);
    } else {
      out = shortest_fixed(x);
      if (out.find('.') == std::string::npos) out += ".0";
    }
  } else {
    out = shortest_fixed(x);
  }
  out += suffix;
  return out;
}

std::string length_repr(double abs_units, double em) {
  if (std::isnan(abs_units) || std::isnan(em)) fatal("float is NaN");
  // 127 units make one point. A length with both parts zero takes the first return and reads 0pt;
  // 254 units with 1.5 em read 2pt + 1.5em.
  double pt = abs_units / 127.0;
  if (em == 0) return format_float_repr(pt, 2, false, "pt");
  if (abs_units == 0) return format_float_repr(em, 2, false, "em");
  return format_float_repr(pt, 2, false, "pt") + " + " + format_float_repr(em, 2, false, "em");
}

std::string rel_length_repr(double ratio, double abs_units, double em) {
  if (std::isnan(ratio)) fatal("float is NaN");
  // The absolute part is written even when zero: ratio 0.5 with no length gives 50% + 0pt.
  return format_float_repr(ratio * 100, 2, false, "%") + " + " + length_repr(abs_units, em);
}

namespace {

// Decodes the code point at s[i], advancing i; malformed bytes read U+FFFD.
UChar32 next_char(std::string_view s, size_t& i) {
  UChar32 c;
  int32_t pos = static_cast<int32_t>(i);
  U8_NEXT(s.data(), pos, static_cast<int32_t>(s.size()), c);
  i = static_cast<size_t>(pos);
  return c < 0 ? 0xFFFD : c;
}

bool is_unprintable(UChar32 c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_PRIVATE_USE_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_UNASSIGNED:
      return true;
    default:
      return false;
  }
}

void append_escape(std::string& out, UChar32 c) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
  out.append(buf, static_cast<size_t>(n));
}

bool is_xid_continue(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_XID_CONTINUE); }

}  // namespace

void append_string_literal(std::string& out, std::string_view text) {
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    UChar32 c = next_char(text, i);
    switch (c) {
      case 0:
        out += "\\u{0}";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      default:
        break;
    }
    if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else if (c == 0xFF9E || c == 0xFF9F) {
      // These two marks have the grapheme-extend property, so they must be tested before the
      // branch that would escape them.
      out.append(text.substr(start, i - start));
    } else if ((c > 0x2FF && u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND)) || is_unprintable(c)) {
      append_escape(out, c);
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  out += '"';
}

std::string repr_string_literal(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_string_literal(out, text);
  return out;
}

bool is_label_literal(std::string_view name) {
  if (name.empty()) return false;
  size_t i = 0;
  while (i < name.size()) {
    UChar32 c = next_char(name, i);
    if (!(is_xid_continue(c) || c == '-' || c == '.' || c == ':')) return false;
  }
  return true;
}

std::string repr_label_name(std::string_view name) {
  // fig:a gives <fig:a>, while my label has a space and gives label("my label"); an empty name
  // also takes the second form.
  if (is_label_literal(name)) return "<" + std::string(name) + ">";
  return "label(" + repr_string_literal(name) + ")";
}

bool is_bare_dict_key(std::string_view key) {
  if (key.empty()) return false;
  size_t i = 0;
  UChar32 first = next_char(key, i);
  // The underscore is not in XID_Start, so it is allowed by name; a digit may follow but not lead.
  if (!(first == '_' || u_hasBinaryProperty(first, UCHAR_XID_START))) return false;
  while (i < key.size()) {
    UChar32 c = next_char(key, i);
    if (!(is_xid_continue(c) || c == '_' || c == '-')) return false;
  }
  return true;
}

namespace {

std::string_view trim_unicode_space(std::string_view s) {
  // Leading white space.
  size_t i = 0;
  while (i < s.size()) {
    size_t at = i;
    if (!u_isUWhiteSpace(next_char(s, i))) {
      i = at;
      break;
    }
  }
  s.remove_prefix(i);
  // Trailing white space: step back over UTF-8 sequences.
  size_t end = s.size();
  while (end > 0) {
    int32_t pos = static_cast<int32_t>(end);
    UChar32 c;
    U8_PREV(s.data(), 0, pos, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = static_cast<size_t>(pos);
  }
  return s.substr(0, end);
}

}  // namespace

std::string repr_paren_list(const std::vector<std::string>& pieces, bool trailing_comma) {
  std::string body;
  size_t total = 0;
  for (const auto& p : pieces) total += p.size();
  if (!pieces.empty()) total += 2 * pieces.size() - 2;
  if (pieces.empty()) {
    if (trailing_comma) body = ",";
  } else if (total > 50) {
    // Here each piece ends in a comma anyway, so trailing_comma changes nothing.
    for (const auto& p : pieces) {
      body += trim_unicode_space(p);
      body += ",\n";
    }
  } else {
    body.reserve(total + 1);
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i) body += ", ";
      body += pieces[i];
    }
    if (trailing_comma) body += ',';
  }
  // A short list with a line break inside a piece also takes the indented layout. Otherwise the
  // single piece 1 with trailing_comma gives (1,) and an empty list gives (,).
  if (body.find('\n') == std::string::npos) return "(" + body + ")";
  std::string out = "(\n";
  std::string_view rest = body;
  bool first = true;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!first) out += '\n';
    first = false;
    out += "  ";
    out += line;
  }
  out += "\n)";
  return out;
}

std::string describe_accepted_types(const std::vector<std::string>& parts, std::string_view word) {
  std::string out;
  if (parts.size() == 1) return parts[0];
  if (parts.size() == 2) return parts[0] + " " + std::string(word) + " " + parts[1];
  // Three parts a, b, c with the word "or" give "a, b, or c"; no parts give an empty string.
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += ", ";
    if (i + 1 == parts.size() && i) {
      out += word;
      out += ' ';
    }
    out += parts[i];
  }
  return out;
}

DurationParts repr_duration(int64_t seconds) {
  DurationParts p{};
  // 694861 seconds split into one of each unit. Division truncates toward zero, so a negative
  // input gives parts that are zero or negative: -90 is -1 minute and -30 seconds.
  p.weeks = seconds / 604800;
  seconds -= p.weeks * 604800;
  p.days = seconds / 86400;
  seconds -= p.days * 86400;
  p.hours = seconds / 3600;
  seconds -= p.hours * 3600;
  p.minutes = seconds / 60;
  p.seconds = seconds - p.minutes * 60;
  return p;
}

}  // namespace orvel::library
