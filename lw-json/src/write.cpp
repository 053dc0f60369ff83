// The writers. Hand-written rather than nlohmann's dump() because the files
// need an exact float form (shortest round trip that always reads back as a
// float) and because a writer of the store must never throw: a string that is
// not valid UTF-8 is written with U+FFFD in place of each bad byte.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <system_error>

#include "lw-json/json.h"

namespace lw::json {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) return 1;
  std::size_t n;
  std::uint32_t cp;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    cp = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    unsigned char c = byte(i + k);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return n;
}

void write_string(std::string_view s, std::string& out) {
  out.push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    // Plain ASCII needs neither escaping nor checking: copy the whole run
    // at once, which is most of a book's text.
    std::size_t plain = i;
    while (plain < s.size()) {
      const unsigned char b = static_cast<unsigned char>(s[plain]);
      if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
      ++plain;
    }
    if (plain != i) {
      out.append(s.data() + i, plain - i);
      i = plain;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        ++i;
        continue;
      case '\\':
        out += "\\\\";
        ++i;
        continue;
      case '\b':
        out += "\\b";
        ++i;
        continue;
      case '\f':
        out += "\\f";
        ++i;
        continue;
      case '\n':
        out += "\\n";
        ++i;
        continue;
      case '\r':
        out += "\\r";
        ++i;
        continue;
      case '\t':
        out += "\\t";
        ++i;
        continue;
      default:
        break;
    }
    if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      ++i;
      continue;
    }
    std::size_t n = utf8_length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s.data() + i, n);
      i += n;
    }
  }
  out.push_back('"');
}

template <class Integer>
void append_integer(Integer n, std::string& out) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, static_cast<std::size_t>(end - buf));
}

// An upper-bound guess of the compact text's size, so that a book-sized text
// is written into one allocation: growing the string by doubling copied the
// text about once more and touched twice its size in fresh pages.
template <class Json>
std::size_t estimated_size(const Json& v) {
  switch (v.type()) {
    case Json::value_t::string:
      return v.template get_ref<const typename Json::string_t&>().size() + 2;
    case Json::value_t::array: {
      std::size_t n = 2;
      for (const Json& element : v.template get_ref<const typename Json::array_t&>())
        n += estimated_size(element) + 1;
      return n;
    }
    case Json::value_t::object: {
      std::size_t n = 2;
      for (const auto& [key, member] : v.template get_ref<const typename Json::object_t&>())
        n += key.size() + 4 + estimated_size(member);
      return n;
    }
    default:
      return 24;
  }
}

template <class Json>
void write_value(const Json& v, std::string& out, int indent, int depth) {
  auto newline = [&](int level) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(indent * level), ' ');
  };
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += v.template get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer:
      append_integer(v.template get<std::int64_t>(), out);
      return;
    case Json::value_t::number_unsigned:
      append_integer(v.template get<std::uint64_t>(), out);
      return;
    case Json::value_t::number_float:
      out += format_float(v.template get<double>());
      return;
    case Json::value_t::string:
      write_string(v.template get_ref<const typename Json::string_t&>(), out);
      return;
    case Json::value_t::binary:
      out += "null";  // never made by the reader or the store
      return;
    case Json::value_t::array: {
      const auto& array = v.template get_ref<const typename Json::array_t&>();
      if (array.empty()) {
        out += "[]";
        return;
      }
      out.push_back('[');
      bool first = true;
      for (const Json& element : array) {
        if (!first) out.push_back(',');
        first = false;
        if (indent) newline(depth + 1);
        write_value(element, out, indent, depth + 1);
      }
      if (indent) newline(depth);
      out.push_back(']');
      return;
    }
    case Json::value_t::object: {
      const auto& object = v.template get_ref<const typename Json::object_t&>();
      if (object.empty()) {
        out += "{}";
        return;
      }
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : object) {
        if (!first) out.push_back(',');
        first = false;
        if (indent) newline(depth + 1);
        write_string(key, out);
        out += indent ? ": " : ":";
        write_value(member, out, indent, depth + 1);
      }
      if (indent) newline(depth);
      out.push_back('}');
      return;
    }
  }
}

template <class Json>
std::string compact(const Json& v) {
  std::string out;
  out.reserve(estimated_size(v));
  write_value(v, out, 0, 0);
  return out;
}

template <class Json>
std::string pretty(const Json& v) {
  std::string out;
  write_value(v, out, 2, 0);
  out.push_back('\n');
  return out;
}

}  // namespace

std::string format_float(double value) {
  if (!std::isfinite(value)) return "null";
  // Shortest digits that round-trip, as d.ddde[+-]x.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return "null";  // cannot happen with 64 bytes
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e))
    if (c != '.') digits.push_back(c);
  int exponent = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                  exponent);

  std::string out = negative ? "-" : "";
  int n = static_cast<int>(digits.size());
  if (exponent >= -6 && exponent < 21) {
    // Plain decimal form, as JavaScript prints numbers in this range.
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (exponent + 1 >= n) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
      out += ".0";
    } else {
      out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
      out.push_back('.');
      out += digits.substr(static_cast<std::size_t>(exponent + 1));
    }
  } else {
    out.push_back(digits[0]);
    if (n > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(exponent < 0 ? -exponent : exponent);
  }
  return out;
}

std::string write_compact(const Value& value) { return compact(value); }
std::string write_compact(const Ordered& value) { return compact(value); }
std::string write_pretty(const Value& value) { return pretty(value); }
std::string write_pretty(const Ordered& value) { return pretty(value); }

void append_extra(Ordered& record, const Extra& extra) {
  for (const auto& [key, value] : extra)
    if (!record.contains(key)) record[key] = *value;
}

}  // namespace lw::json
