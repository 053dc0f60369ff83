#include <bit>

#include "orvel-library/loading/cbor_format.h"
#include "orvel-library/loading/serialize.h"

namespace orvel::library {

namespace {

class CborWriter final : public DataWriter {
 public:
  void null() override { out_.push_back(0xF6); }
  void boolean(bool b) override { out_.push_back(b ? 0xF5 : 0xF4); }
  void integer(int64_t n) override {
    // A negative n is major type 1 with -1 - n, which is ~n in two's complement.
    if (n >= 0)
      head(0, static_cast<uint64_t>(n));
    else
      head(1, ~static_cast<uint64_t>(n));
  }
  void floating(double x) override {
    out_.push_back(0xFB);
    be(std::bit_cast<uint64_t>(x), 8);
  }
  void text(std::string_view s) override {
    head(3, s.size());
    out_.insert(out_.end(), s.begin(), s.end());
  }
  void bytes(std::span<const uint8_t> b) override {
    head(2, b.size());
    out_.insert(out_.end(), b.begin(), b.end());
  }
  void begin_seq(size_t len) override { head(4, len); }
  void end_seq() override {}
  void begin_map(size_t len) override { head(5, len); }
  void key(std::string_view k) override { text(k); }
  void end_map() override {}

  std::vector<uint8_t> take() { return std::move(out_); }

 private:
  // The shortest head for the argument.
  void head(uint8_t major, uint64_t n) {
    uint8_t m = static_cast<uint8_t>(major << 5);
    if (n < 24) {
      out_.push_back(static_cast<uint8_t>(m | n));
    } else if (n <= 0xFF) {
      out_.push_back(m | 24);
      out_.push_back(static_cast<uint8_t>(n));
    } else if (n <= 0xFFFF) {
      out_.push_back(m | 25);
      be(n, 2);
    } else if (n <= 0xFFFFFFFF) {
      out_.push_back(m | 26);
      be(n, 4);
    } else {
      out_.push_back(m | 27);
      be(n, 8);
    }
  }
  void be(uint64_t n, int width) {
    for (int i = width - 1; i >= 0; --i) out_.push_back(static_cast<uint8_t>(n >> (8 * i)));
  }

  std::vector<uint8_t> out_;
};

}  // namespace

std::vector<uint8_t> encode_cbor(const Value& v) {
  CborWriter w;
  serialize_value(v, w);
  return w.take();
}

}  // namespace orvel::library
