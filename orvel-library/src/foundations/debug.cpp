/*
 * Builds debug text piece by piece: scalars are turned into characters and passed to a formatter,
 * while a builder places brackets and separators around compound values. Formatters can be
 * chained, and a nested one indents what it receives before handing it to its parent, so only the
 * one without a parent touches the output string.
 */
#include "orvel-library/foundations/debug.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "orvel-library/foundations/format.h"

namespace orvel::library {

// Each pass forwards one line including its newline, so "a\nb" at a line start reaches the parent
// as "    a\n" and "    b". The flag survives between calls, which lets a line arrive in several
// pieces and still be indented once.
void DebugFormatter::write(std::string_view text) {
  if (!parent_) {
    out_->append(text);
    return;
  }
  while (!text.empty()) {
    if (at_line_start_) parent_->write("    ");
    size_t nl = text.find('\n');
    size_t n = nl == std::string_view::npos ? text.size() : nl + 1;
    parent_->write(text.substr(0, n));
    at_line_start_ = nl != std::string_view::npos;
    text.remove_prefix(n);
  }
}

void DebugFormatter::write_padded(std::string_view word) {
  write(word);
  if (flags_.width && *flags_.width > word.size())
    write(std::string(*flags_.width - word.size(), ' '));
}

DebugBuilder DebugBuilder::tuple(DebugFormatter& f, std::string_view name) {
  f.write(name);
  return DebugBuilder(f, "(", ")", ")", ", ");
}

DebugBuilder DebugBuilder::record(DebugFormatter& f, std::string_view name) {
  f.write(name);
  return DebugBuilder(f, " {", " }", "}", ", ");
}

void DebugBuilder::begin_entry() {
  if (f_.alternate()) {
    if (!any_) f_.write('\n');
  } else if (any_) {
    f_.write(sep_);
  } else if (open_ == " {") {
    f_.write(' ');
  }
  any_ = true;
}

// Only an entry in alternate form has broken the line, so an empty builder takes the compact
// close. An empty record writes a bare brace because its close_ starts with a space.
void DebugBuilder::finish() {
  if (!any_ && open_ == " {") {
    f_.write('}');
    return;
  }
  f_.write(any_ && f_.alternate() ? pretty_close_ : close_);
}

namespace {

std::string shortest_digits(double x, std::chars_format form) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, form);
  return std::string(buf, r.ptr);
}

}  // namespace

std::string float_display(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  return shortest_fixed_text(x);
}

void debug_float(DebugFormatter& f, double x) {
  std::string out;
  if (f.flags().sign_plus && !std::signbit(x)) out = "+";
  if (std::isnan(x)) {
    // Assigned rather than appended, so NaN never carries a plus.
    out = "NaN";
  } else if (std::isinf(x)) {
    out += x < 0 ? "-inf" : "inf";
  } else if (f.flags().precision) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed,
                           static_cast<int>(*f.flags().precision));
    out.append(buf, r.ptr);
  } else {
    double mag = std::fabs(x);
    // Zero is excluded because it would pass the lower test. Scientific digits come as "1e+16" or
    // "1e-05"; going through stoi drops the plus and the padding zero, giving "1e16" and "1e-5".
    if (mag != 0 && (mag >= 1e16 || mag < 1e-4)) {
      std::string s = shortest_digits(x, std::chars_format::scientific);
      size_t e = s.find('e');
      int exp = std::stoi(s.substr(e + 1));
      out += s.substr(0, e) + "e" + std::to_string(exp);
    } else {
      std::string s = shortest_fixed_text(x);
      if (s.find('.') == std::string::npos) s += ".0";
      out += s;
    }
  }
  f.write(out);
}

void debug_int(DebugFormatter& f, int64_t i) {
  char buf[32];
  if (f.flags().lower_hex || f.flags().upper_hex) {
    // Hex prints the two's complement bits, as the usual debug form does.
    std::snprintf(buf, sizeof buf, f.flags().upper_hex ? "%llX" : "%llx",
                  static_cast<unsigned long long>(i));
    f.write(buf);
    return;
  }
  if (f.flags().sign_plus && i >= 0) f.write('+');
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  f.write(std::string_view(buf, r.ptr - buf));
}

void debug_text(DebugFormatter& f, std::string_view text) { f.write(repr_string_literal(text)); }

}  // namespace orvel::library
