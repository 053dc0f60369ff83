// EcoString: the engine's shared copy-on-write string, 16 bytes.
//
// Texts of up to 15 bytes live inline (no allocation; the empty text is
// inline). Longer texts live in a shared EcoVec<char> buffer: copies share
// it, and the first change through a copy that is not the only holder copies
// the bytes. Appending to a uniquely held string changes it in place. A
// longer text can also be carved from an EcoVec<char>::Run's block.
// Texts are bytes (UTF-8 by convention); no terminating NUL is kept.
#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "orvel-utils/eco_vec.h"

namespace orvel::utils {

class EcoString {
 public:
  static constexpr std::size_t kInlineLimit = 15;

  EcoString() noexcept { set_words(inline_words(nullptr, 0)); }
  EcoString(std::string_view text) {  // NOLINT: implicit by design
    if (text.size() <= kInlineLimit) {
      set_words(inline_words(text.data(), text.size()));
    } else {
      new (&rep_.heap.vec) EcoVec<char>(text.begin(), text.end());
      set_heap_tag();
    }
  }
  // A longer text in the run's next buffer instead of one of its own: a
  // reader's many texts of about one length come a few dozen to an
  // allocation. The run's room should hold the text; one that does not fit
  // moves to a buffer of its own, giving its place back.
  EcoString(std::string_view text, EcoVec<char>::Run& run) {
    if (text.size() <= kInlineLimit) {
      set_words(inline_words(text.data(), text.size()));
    } else {
      EcoVec<char> vec = run.next();
      vec.extend(text.begin(), text.end());
      new (&rep_.heap.vec) EcoVec<char>(std::move(vec));
      set_heap_tag();
    }
  }
  EcoString(const char* text) : EcoString(std::string_view(text)) {}
  EcoString(const std::string& text) : EcoString(std::string_view(text)) {}

  EcoString(const EcoString& o) {
    if (o.is_inline())
      std::memcpy(raw(), o.raw(), sizeof rep_);
    else {
      new (&rep_.heap.vec) EcoVec<char>(o.rep_.heap.vec);
      set_heap_tag();
    }
  }
  EcoString(EcoString&& o) noexcept {
    std::memcpy(raw(), o.raw(), sizeof rep_);  // the buffer pointer moves bitwise
    o.set_words(inline_words(nullptr, 0));
  }
  EcoString& operator=(const EcoString& o) {
    if (this != &o) {
      EcoString copy(o);
      swap(copy);
    }
    return *this;
  }
  EcoString& operator=(EcoString&& o) noexcept {
    if (this != &o) {
      EcoString tmp(std::move(o));
      swap(tmp);
    }
    return *this;
  }
  ~EcoString() {
    if (!is_inline()) rep_.heap.vec.~EcoVec<char>();
  }

  // Hands out the string's 16 bytes as two words and leaves it empty; a
  // holder built from them owns the buffer. For values built as whole words.
  std::array<std::uint64_t, 2> release_words() noexcept {
    // Word by word, as the constructors store them, so each load is
    // forwarded from its store.
    std::array<std::uint64_t, 2> words;
    std::memcpy(&words[0], raw(), sizeof words[0]);
    std::memcpy(&words[1], static_cast<unsigned char*>(raw()) + 8, sizeof words[1]);
    set_words(inline_words(nullptr, 0));
    return words;
  }

  void swap(EcoString& o) noexcept {
    unsigned char tmp[sizeof rep_];
    std::memcpy(tmp, raw(), sizeof rep_);
    std::memcpy(raw(), o.raw(), sizeof rep_);
    std::memcpy(o.raw(), tmp, sizeof rep_);
  }

  std::size_t size() const noexcept { return is_inline() ? inline_len() : rep_.heap.vec.size(); }
  bool empty() const noexcept { return size() == 0; }
  const char* data() const noexcept { return is_inline() ? rep_.inl.buf : rep_.heap.vec.data(); }
  std::string_view view() const noexcept { return {data(), size()}; }
  operator std::string_view() const noexcept { return view(); }
  std::string str() const { return std::string(view()); }
  bool is_inline() const noexcept { return (rep_.inl.tag & kInlineFlag) != 0; }

  void push_back(char c) { append(std::string_view(&c, 1)); }
  void append(std::string_view text) {
    std::size_t len = size();
    if (is_inline()) {
      if (len + text.size() <= kInlineLimit) {
        std::memmove(rep_.inl.buf + len, text.data(), text.size());
        set_inline_len(len + text.size());
        return;
      }
      EcoVec<char> vec;
      vec.reserve(std::max(len + text.size(), 2 * kInlineLimit));
      vec.extend(rep_.inl.buf, rep_.inl.buf + len);
      vec.extend(text.begin(), text.end());
      new (&rep_.heap.vec) EcoVec<char>(std::move(vec));
      set_heap_tag();
      return;
    }
    // `text` may point into our own buffer, which reserve may move.
    if (text.data() >= data() && text.data() < data() + len) {
      std::string copy(text);
      rep_.heap.vec.extend(copy.begin(), copy.end());
    } else {
      rep_.heap.vec.extend(text.begin(), text.end());
    }
  }
  EcoString& operator+=(std::string_view text) {
    append(text);
    return *this;
  }
  EcoString& operator+=(char c) {
    push_back(c);
    return *this;
  }
  void clear() { *this = EcoString(); }

  friend EcoString operator+(const EcoString& a, std::string_view b) {
    EcoString out(a);
    out.append(b);
    return out;
  }
  friend bool operator==(const EcoString& a, const EcoString& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const EcoString& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const EcoString& a, const char* b) noexcept { return a.view() == b; }
  friend std::strong_ordering operator<=>(const EcoString& a, const EcoString& b) noexcept {
    return a.view() <=> b.view();
  }
  friend std::strong_ordering operator<=>(const EcoString& a, std::string_view b) noexcept {
    return a.view() <=> b;
  }

 private:
  static constexpr std::uint8_t kInlineFlag = 0x80;
  void* raw() noexcept { return static_cast<void*>(&rep_); }
  const void* raw() const noexcept { return static_cast<const void*>(&rep_); }
  std::size_t inline_len() const noexcept { return rep_.inl.tag & 0x7F; }
  void set_inline_len(std::size_t n) noexcept {
    rep_.inl.tag = static_cast<std::uint8_t>(kInlineFlag | n);
  }
  // The tag's whole word, padding included: a lone tag byte stored and then
  // read back in the word (as values built from strings do) stalls the read.
  void set_heap_tag() noexcept {
    std::uint64_t word = 0;
    std::memcpy(static_cast<unsigned char*>(raw()) + 8, &word, sizeof word);
  }
  void set_words(const std::array<std::uint64_t, 2>& words) noexcept {
    std::memcpy(raw(), &words[0], sizeof words[0]);
    std::memcpy(static_cast<unsigned char*>(raw()) + 8, &words[1], sizeof words[1]);
  }
  // GCC sees the loads of the longer lengths' branches reached from short
  // fixed buffers whose length it cannot bound, and warns on paths the
  // length rules out.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
  static std::uint64_t load_u64(const char* p) noexcept {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  static std::uint64_t load_u32(const char* p) noexcept {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
  // The two words of an inline text of `n` <= 15 bytes, built in registers
  // from loads that stay inside the text (the last ones overlap the first):
  // the bytes copied one run at a time and read back as words would wait
  // for those stores. Bytes past the text are zero.
  static std::array<std::uint64_t, 2> inline_words(const char* p, std::size_t n) noexcept {
    static_assert(std::endian::native == std::endian::little, "the tag is the last byte");
    std::uint64_t lo = 0, hi = 0;
    if (n >= 8) {
      lo = load_u64(p);
      if (n > 8) hi = load_u64(p + n - 8) >> ((16 - n) * 8);
    } else if (n >= 4) {
      lo = load_u32(p) | load_u32(p + n - 4) << ((n - 4) * 8);
    } else if (n > 0) {
      auto byte = [&](std::size_t i) {
        return std::uint64_t{static_cast<unsigned char>(p[i])} << (i * 8);
      };
      lo = byte(0) | byte(n / 2) | byte(n - 1);
    }
    hi |= std::uint64_t{static_cast<std::uint8_t>(kInlineFlag | n)} << 56;
    return {lo, hi};
  }

  union Rep {
    Rep() noexcept {}
    ~Rep() {}
    struct {
      char buf[kInlineLimit];
      std::uint8_t tag;  // kInlineFlag | length
    } inl;
    struct {
      EcoVec<char> vec;
      unsigned char pad[7];
      std::uint8_t tag;  // 0: heap
    } heap;
  } rep_;
};

static_assert(sizeof(EcoString) == 16);

std::ostream& operator<<(std::ostream& os, const EcoString& s);

}  // namespace orvel::utils

template <>
struct std::hash<orvel::utils::EcoString> {
  std::size_t operator()(const orvel::utils::EcoString& s) const noexcept {
    return std::hash<std::string_view>()(s.view());
  }
};
