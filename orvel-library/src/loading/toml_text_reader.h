// The text handed to toml++'s parser as its code points, for well-formed
// UTF-8 only. toml++'s own reader copies each block of 32 bytes, clears and
// fills a block of code points in three passes and checks every byte through
// a UTF-8 state machine; text already known to be well-formed needs one pass
// and no checks. The code points, their bytes and their lines and columns are
// the ones toml++'s reader gives for the same text, so the parse, its values
// and its errors are unchanged. It stands in toml++ 3.3's own reader
// interface for its parser. Include after toml_parser.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvel::library {

class TomlTextReader final : public toml::impl::utf8_reader_interface {
 public:
  // `text` must be well-formed UTF-8; a byte order mark is skipped, as
  // toml++ does.
  explicit TomlTextReader(std::string_view text)
      : at_(reinterpret_cast<const uint8_t*>(text.data())), end_(at_ + text.size()) {
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) at_ += 3;
  }

  // It hands out pointers into its own block.
  TomlTextReader(const TomlTextReader&) = delete;
  TomlTextReader& operator=(const TomlTextReader&) = delete;

  const toml::source_path_ptr& source_path() const noexcept override { return path_; }

  const toml::impl::utf8_codepoint* read_next() noexcept override {
    if (next_ == filled_ && !fill()) return nullptr;
    return next_++;
  }

  bool peek_eof() const noexcept override { return at_ == end_ && next_ == filled_; }

  toml::optional<toml::parse_error>&& error() noexcept override { return std::move(no_error_); }

 private:
  // The next code points, as many as the block holds. The previous block's
  // last code point was handed out and copied by the parser's history.
  bool fill() noexcept {
    if (at_ == end_) return false;
    // The bounds in locals: the stores into the block would otherwise make
    // the compiler read them again for every code point.
    const uint8_t* p = at_;
    const uint8_t* const end = end_;
    toml::source_position pos = pos_;
    toml::impl::utf8_codepoint* out = block_;
    toml::impl::utf8_codepoint* const last = block_ + kBlock;
    while (out != last && p != end) {
      // A run of ASCII, one code point a byte: the room left in the block
      // and in the text bound it with one count.
      for (size_t room = std::min<size_t>(last - out, end - p); room && *p < 0x80; --room) {
        toml::impl::utf8_codepoint& cp = *out++;
        const uint8_t b = *p++;
        cp.position = pos;
        cp.value = b;
        cp.bytes[0] = static_cast<char>(b);
        cp.count = 1;
        if (b == '\n') {
          ++pos.line;
          pos.column = 1;
        } else {
          ++pos.column;
        }
      }
      if (out == last || p == end) break;
      // A lead byte of a well-formed sequence: 110xxxxx, 1110xxxx or 11110xxx.
      toml::impl::utf8_codepoint& cp = *out++;
      cp.position = pos;
      const uint8_t b = *p;
      const size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
      char32_t value = b & (0x7F >> len);
      for (size_t i = 1; i < len; ++i) value = value << 6 | (p[i] & 0x3F);
      cp.value = value;
      std::memcpy(cp.bytes, p, len);
      cp.count = len;
      p += len;
      ++pos.column;
    }
    at_ = p;
    pos_ = pos;
    filled_ = out;
    next_ = block_;
    return true;
  }

  static constexpr size_t kBlock = 64;
  const uint8_t* at_;
  const uint8_t* end_;
  toml::source_position pos_{1, 1};
  toml::impl::utf8_codepoint block_[kBlock];
  toml::impl::utf8_codepoint* next_ = block_;
  toml::impl::utf8_codepoint* filled_ = block_;
  toml::source_path_ptr path_;
  toml::optional<toml::parse_error> no_error_;
};

}  // namespace orvel::library
