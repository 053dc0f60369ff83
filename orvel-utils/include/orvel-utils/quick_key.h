// QuickKey: a memo key gathered into one buffer and hashed once with the
// quick 128-bit hash, for keys that stay in this process (memo tables).
//
// Contract: finish() is the quick hash of every byte written, in order,
// however the writes cut them: the same value as a QuickHasher128 fed the
// same bytes. Writes past the buffer go on into a stream, so a key of any
// length is whole. The writes are the hash stream's own (hash.h), so feeds
// written for a DynHasher serve unchanged.
//
// A region lookup's key is about two hundred bytes of fixed fields and one
// content's identity words; a SipHash stream spent more on them, word by
// word, than the memo spends finding the entry. A feed of many short writes
// (a book's unit keys) saves the stream's call per write the same way.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "orvel-utils/hash.h"
#include "orvel-utils/quick_hasher128.h"

namespace orvel::utils {

class QuickKey final : public DynHasher {
 public:
  QuickKey() = default;
  QuickKey(const QuickKey&) = delete;
  QuickKey& operator=(const QuickKey&) = delete;

  void write_u8(std::uint8_t v) override { put_fixed<1>(&v); }
  void write_u64(std::uint64_t v) override { put_fixed<8>(&v); }
  void write_hash(Hash128 h) override {
    const std::uint64_t words[2] = {h.lo, h.hi};
    put_fixed<16>(words);
  }
  void write_len(std::uint64_t n) override { write_u64(n); }
  void write_str(std::string_view text) override {
    put(text.data(), text.size());
    write_u8(0xFF);
  }
  void write_bool(bool v) { write_u8(v ? 1 : 0); }
  // Words gathered by the caller, in one copy.
  void write_words(const std::uint64_t* words, std::size_t n) { put(words, n * sizeof *words); }
  // Bytes as they are, for feeds of their own (a document's words and texts).
  void write(const void* data, std::size_t n) { put(data, n); }
  void write_f64(double v) { write_u64(std::bit_cast<std::uint64_t>(v)); }

  Hash128 finish() {
    if (!stream_) return quick_hash128(buffer_, used_);
    stream_->write(buffer_, used_);
    used_ = 0;
    return stream_->finish();
  }

 private:
  // Room for every key but those with long texts or region lists: the
  // one-call hash costs far less than the stream's digest.
  static constexpr std::size_t kRoom = 512;

  // A field of a size known here: copied in place, no call.
  template <std::size_t N>
  void put_fixed(const void* data) {
    if (N > kRoom - used_) return spill(data, N);
    std::memcpy(buffer_ + used_, data, N);
    used_ += N;
  }
  void put(const void* data, std::size_t n) {
    if (n > kRoom - used_) return spill(data, n);
    std::memcpy(buffer_ + used_, data, n);
    used_ += n;
  }
  // The buffer and the long write go on into the stream, in order.
  void spill(const void* data, std::size_t n) {
    if (!stream_) stream_.emplace();
    stream_->write(buffer_, used_);
    used_ = 0;
    stream_->write(data, n);
  }

  unsigned char buffer_[kRoom];
  std::size_t used_ = 0;
  std::optional<QuickHasher128> stream_;
};

}  // namespace orvel::utils
