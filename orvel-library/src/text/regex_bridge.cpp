#include "orvel-library/text/regex_bridge.h"

#include <unicode/uniset.h>
#include <unicode/utf16.h>

#include <cstdio>

namespace orvel::library {

namespace {

// The White_Space characters, as the members of an RE2 bracket class.
constexpr std::string_view kSpaceMembers =
    "\\x{9}-\\x{D}\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    "\\x{205F}\\x{3000}";
constexpr std::string_view kWordMembers = "\\p{L}\\p{M}\\p{Nd}\\p{Pc}";

void append_code_point(std::string& out, UChar32 c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(c));
  out += buf;
}

// The complement of an ICU set as bracket-class members. RE2 cannot negate
// a class inside a class, so [\W,] and [\S,] need the ranges written out.
std::string complement_members(const char16_t* icu_pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString(icu_pattern), status);
  set.complement();
  set.remove(0xD800, 0xDFFF);  // never in UTF-8 text; RE2 refuses them in ranges
  std::string out;
  for (int32_t i = 0; i < set.getRangeCount(); ++i) {
    UChar32 lo = set.getRangeStart(i), hi = set.getRangeEnd(i);
    append_code_point(out, lo);
    if (hi != lo) {
      out += '-';
      append_code_point(out, hi);
    }
  }
  return out;
}

const std::string& non_space_members() {
  static const std::string members = complement_members(
      u"[\\u0009-\\u000D\\u0020\\u0085\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F"
      u"\\u3000]");
  return members;
}

const std::string& non_word_members() {
  static const std::string members = complement_members(u"[[:L:][:M:][:Nd:][:Pc:]]");
  return members;
}

bool is_shorthand(char c) {
  return c == 'd' || c == 'D' || c == 's' || c == 'S' || c == 'w' || c == 'W';
}

// A class of `members`; inside brackets the members alone.
void append_class(std::string& out, std::string_view members, bool in_class) {
  if (!in_class) out += '[';
  out += members;
  if (!in_class) out += ']';
}

// The class of everything but `members`; inside brackets its ranges.
void append_negated_class(std::string& out, std::string_view members,
                          const std::string& complement, bool in_class) {
  if (in_class) {
    out += complement;
    return;
  }
  out += "[^";
  out += members;
  out += ']';
}

void append_shorthand(std::string& out, char c, bool in_class) {
  switch (c) {
    case 'd':
      out += "\\p{Nd}";
      return;
    case 'D':
      out += "\\P{Nd}";
      return;
    case 's':
      return append_class(out, kSpaceMembers, in_class);
    case 'S':
      return append_negated_class(out, kSpaceMembers, non_space_members(), in_class);
    case 'w':
      return append_class(out, kWordMembers, in_class);
    default:  // 'W'
      return append_negated_class(out, kWordMembers, non_word_members(), in_class);
  }
}

// The byte after an opening bracket (and its ^) where a ']' is still a
// member, not the class's end.
size_t class_body_start(std::string_view p, size_t open) {
  size_t i = open + 1;
  if (i < p.size() && p[i] == '^') ++i;
  return i;
}

}  // namespace

std::string bridge_regex_pattern(std::string_view p) {
  std::string out;
  out.reserve(p.size() + 16);
  bool in_class = false;
  size_t literal_close = 0;  // inside a class, the position where ']' is a member
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    if (c == '\\') {
      if (i + 1 >= p.size()) {
        out += c;  // a trailing backslash: RE2 reports it
        break;
      }
      char d = p[i + 1];
      if (d == 'Q') {
        size_t end = p.find("\\E", i + 2);
        end = end == std::string_view::npos ? p.size() : end + 2;
        out.append(p.substr(i, end - i));
        i = end;
        continue;
      }
      if (is_shorthand(d)) {
        append_shorthand(out, d, in_class);
      } else {
        out.append(p.substr(i, 2));  // an escaped backslash among them
      }
      i += 2;
      continue;
    }
    if (in_class) {
      if (c == '[' && i + 1 < p.size() && p[i + 1] == ':') {
        size_t end = p.find(":]", i + 2);
        end = end == std::string_view::npos ? p.size() : end + 2;
        out.append(p.substr(i, end - i));
        i = end;
        continue;
      }
      if (c == ']' && i != literal_close) in_class = false;
      out += c;
      ++i;
      continue;
    }
    if (c == '[') {
      in_class = true;
      literal_close = class_body_start(p, i);
      out.append(p.substr(i, literal_close - i));
      i = literal_close;
      continue;
    }
    if (c == '(' && p.substr(i, 3) == "(?<" && i + 3 < p.size() && p[i + 3] != '=' &&
        p[i + 3] != '!') {
      out += "(?P<";
      i += 3;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace orvel::library
