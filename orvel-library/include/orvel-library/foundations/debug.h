// DebugFormatter: the text sink of debug texts, with the flags that change
// them and the list, tuple, record and map layouts.
//
// Contract: a formatter appends to one string, which never fails, so the
// writers return nothing. In the alternate (pretty) form a nested item is
// written through a child formatter that puts four spaces after every
// newline it passes on (and before its first byte); children of children
// indent once more per level, so nesting needs no second pass over the
// text. The flags are the child's too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::library {

struct DebugFlags {
  bool alternate = false;
  bool lower_hex = false;
  bool upper_hex = false;
  bool sign_plus = false;
  std::optional<size_t> precision;
  std::optional<size_t> width;  // for padded words (None, true, false)
};

class DebugFormatter {
 public:
  explicit DebugFormatter(std::string& out, DebugFlags flags = {}) : out_(&out), flags_(flags) {}

  void write(std::string_view text);
  void write(char c) { write(std::string_view(&c, 1)); }
  // A word padded with blanks to the width.
  void write_padded(std::string_view word);

  const DebugFlags& flags() const { return flags_; }
  bool alternate() const { return flags_.alternate; }

  // A formatter that writes into this one, indenting every line.
  DebugFormatter indented() { return DebugFormatter(this, flags_); }

 private:
  DebugFormatter(DebugFormatter* parent, DebugFlags flags) : parent_(parent), flags_(flags) {}

  std::string* out_ = nullptr;
  DebugFormatter* parent_ = nullptr;  // set for an indenting child
  bool at_line_start_ = true;
  DebugFlags flags_;
};

// The entries of one composite text. `item` and `value` take a callable
// writing into the formatter handed to it.
class DebugBuilder {
 public:
  // "[a, b]"; alternate: one item a line.
  static DebugBuilder list(DebugFormatter& f) { return DebugBuilder(f, "[", "]", "]", ", "); }
  // "Name(a, b)".
  static DebugBuilder tuple(DebugFormatter& f, std::string_view name);
  // "Name { a: 1, b: 2 }"; alternate: "Name {" + one field a line + "}".
  static DebugBuilder record(DebugFormatter& f, std::string_view name);
  // "{k: v, k: v}".
  static DebugBuilder map(DebugFormatter& f) { return DebugBuilder(f, "{", "}", "}", ", "); }

  template <class W>
  DebugBuilder& item(W&& write) {
    begin_entry();
    if (f_.alternate()) {
      DebugFormatter child = f_.indented();
      write(child);
      child.write(",\n");
    } else {
      write(f_);
    }
    return *this;
  }
  // A named field or a map entry: key, ": ", value.
  template <class K, class W>
  DebugBuilder& entry(K&& key, W&& write) {
    return item([&](DebugFormatter& f) {
      key(f);
      f.write(": ");
      write(f);
    });
  }
  template <class W>
  DebugBuilder& field(std::string_view name, W&& write) {
    return entry([&](DebugFormatter& f) { f.write(name); }, std::forward<W>(write));
  }
  void finish();

 private:
  DebugBuilder(DebugFormatter& f, std::string_view open, std::string_view close,
               std::string_view pretty_close, std::string_view sep)
      : f_(f), open_(open), close_(close), pretty_close_(pretty_close), sep_(sep) {
    f_.write(open_);
  }
  void begin_entry();

  DebugFormatter& f_;
  std::string_view open_, close_, pretty_close_, sep_;
  bool any_ = false;
};

// Number and text forms shared by the debug texts.
// Shortest round-trip digits, no exponent, no fraction when integral.
std::string float_display(double x);
// Shortest round-trip digits with at least one fraction digit, the exponent
// form at magnitudes >= 1e16 and below 1e-4; the formatter's precision and
// sign flag apply. NaN and the infinities read NaN, inf and -inf.
void debug_float(DebugFormatter& f, double x);
// Decimal, or hexadecimal under a hex flag.
void debug_int(DebugFormatter& f, int64_t i);
// The text between double quotes, escaped as a string literal.
void debug_text(DebugFormatter& f, std::string_view text);

}  // namespace orvel::library
