#include "orvel-library/loading/serialize.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace orvel::library {

namespace {

class JsonWriter final : public DataWriter {
 public:
  explicit JsonWriter(bool pretty) : pretty_(pretty) { out_.reserve(128); }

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
    if (!std::isfinite(x)) {
      out_ += "null";
      return;
    }
    char buf[32];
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
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (!open_.empty()) separate();
  }
  void separate() {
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
    open_.pop_back();
    if (pretty_ && had_items) newline();
    out_ += c;
  }
  void quoted(std::string_view s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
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
  JsonWriter w(pretty);
  serialize_value(v, w);
  return w.take();
}

}  // namespace orvel::library
