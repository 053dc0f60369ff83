/*
 * Turns a Value into JSON text by walking it twice. The first walk drives a writer that only adds
 * up an upper bound on the output, the second drives the real writer, whose string is reserved at
 * that bound. Both track the nesting depth and whether a key was just written, so a change to what
 * the real writer emits needs a matching change in the count, or the string may have to grow after
 * all.
 */
#include "orvel-library/loading/serialize.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace orvel::library {

namespace {

// The bytes a text takes quoted and escaped.
size_t quoted_size(std::string_view s) {
  size_t n = s.size() + 2;
  for (char c : s) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != '"' && b != '\\') continue;
    bool short_form = b == '"' || b == '\\' || b == '\n' || b == '\r' || b == '\t' || b == '\b' ||
                      b == '\f';
    n += short_form ? 1 : 5;
  }
  return n;
}

// A bound on the size of the text JsonWriter makes, taken first so that the
// output is allocated once: growing a large text by doubling copies it over
// and over into freshly faulted memory. Numbers count at their widest.
class JsonSizeBound final : public DataWriter {
 public:
  explicit JsonSizeBound(bool pretty) : pretty_(pretty) {}

  void null() override { item(4); }
  void boolean(bool) override { item(5); }
  // The longest is INT64_MIN, a sign and 19 digits.
  void integer(int64_t) override { item(20); }
  void floating(double) override { item(32); }
  void text(std::string_view s) override { item(quoted_size(s)); }
  // The placeholder takes 9 bytes around a length of at most 20 digits, so 32 is enough.
  void bytes(std::span<const uint8_t>) override { item(32); }
  void begin_seq(size_t) override { open(); }
  void end_seq() override { close(); }
  void begin_map(size_t) override { open(); }
  void key(std::string_view k) override {
    // The 2 covers the colon and the space after it in pretty output.
    item(quoted_size(k) + 2);
    after_key_ = true;
  }
  void end_map() override { close(); }

  size_t size() const { return size_; }

 private:
  // Every item may follow a comma and a line break with its indentation.
  void item(size_t n) {
    if (after_key_) {
      after_key_ = false;
      size_ += n;
      return;
    }
    // Pretty [1] counts 3 to open, 24 for the integer and 2 to close: 29, against the 7 bytes
    // written.
    size_ += n + 1 + (pretty_ ? 1 + 2 * depth_ : 0);
  }
  void open() {
    item(1);
    ++depth_;
  }
  void close() {
    // The depth drops first, as the closing bracket is indented like its parent's items. The break
    // is counted for an empty container too, which the writer closes without one.
    --depth_;
    size_ += 1 + (pretty_ ? 1 + 2 * depth_ : 0);
  }

  bool pretty_;
  bool after_key_ = false;
  size_t depth_ = 0;
  size_t size_ = 0;
};

class JsonWriter final : public DataWriter {
 public:
  JsonWriter(bool pretty, size_t size_bound) : pretty_(pretty) { out_.reserve(size_bound); }

  void null() override { scalar("null"); }
  void boolean(bool b) override { scalar(b ? "true" : "false"); }
  void integer(int64_t n) override {
    before_value();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, r.ptr);
  }
  void floating(double x) override {
    before_value();
    // JSON has no form for NaN or the infinities.
    if (!std::isfinite(x)) {
      out_ += "null";
      return;
    }
    char buf[32];
    // Without a precision this gives the shortest digits that read back as the same double, so 1.0
    // comes out as "1" and needs the ".0" below, while 1e300 has its "e" already.
    auto r = std::to_chars(buf, buf + sizeof buf, x);
    std::string_view digits(buf, static_cast<size_t>(r.ptr - buf));
    out_ += digits;
    // A float stays a float when it is read back.
    if (digits.find_first_of(".e") == std::string_view::npos) out_ += ".0";
  }
  void text(std::string_view s) override {
    before_value();
    quoted(s);
  }
  // Only the length is written, not the contents.
  void bytes(std::span<const uint8_t> b) override {
    before_value();
    out_ += "\"bytes(" + std::to_string(b.size()) + ")\"";
  }
  void begin_seq(size_t) override { open('['); }
  void end_seq() override { close(']'); }
  void begin_map(size_t) override { open('{'); }
  void key(std::string_view k) override {
    separate();
    quoted(k);
    out_ += pretty_ ? ": " : ":";
    after_key_ = true;
  }
  void end_map() override { close('}'); }

  std::string take() { return std::move(out_); }

 private:
  void scalar(std::string_view s) {
    before_value();
    out_ += s;
  }
  // Items of a sequence are separated here; a map's value follows its key.
  void before_value() {
    // The key has already placed the comma and line break for its pair, so its value adds none. A
    // top-level value has no container around it and adds none either.
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!open_.empty()) separate();
  }
  void separate() {
    // Needs an open container: `before_value` tests for one, while `key` relies on being called
    // inside a map.
    if (open_.back()) out_ += ',';
    open_.back() = true;
    if (pretty_) newline();
  }
  void newline() {
    out_ += '\n';
    out_.append(2 * open_.size(), ' ');
  }
  void open(char c) {
    before_value();
    out_ += c;
    open_.push_back(false);
  }
  void close(char c) {
    bool had_items = open_.back();
    // Popped before the line break, so that the bracket lines up with the line that opened it. An
    // empty container stays on one line as [] or {}.
    open_.pop_back();
    if (pretty_ && had_items) newline();
    out_ += c;
  }
  void quoted(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    // Start of the bytes not yet copied. Stretches without escapes are appended whole, and bytes
    // from 0x80 up pass through unchanged.
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      auto b = static_cast<unsigned char>(s[i]);
      if (b >= 0x20 && b != '"' && b != '\\') continue;
      out_.append(s.data() + run, i - run);
      run = i + 1;
      switch (b) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\r':
          out_ += "\\r";
          break;
        case '\t':
          out_ += "\\t";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\f':
          out_ += "\\f";
          break;
        default:
          out_ += "\\u00";
          out_ += kHex[b >> 4];
          out_ += kHex[b & 0xF];
      }
    }
    out_.append(s.data() + run, s.size() - run);
    out_ += '"';
  }

  bool pretty_;
  bool after_key_ = false;
  std::vector<bool> open_;  // per open container: whether it has an item yet
  std::string out_;
};

}  // namespace

std::string encode_json(const Value& v, bool pretty) {
  JsonSizeBound bound(pretty);
  serialize_value(v, bound);
  JsonWriter w(pretty, bound.size());
  serialize_value(v, w);
  return w.take();
}

}  // namespace orvel::library
