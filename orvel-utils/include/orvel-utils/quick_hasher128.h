// QuickHasher128: a fast 128-bit hash of a byte stream, for keys that live
// in one process only (the laid-out frames' and text runs' cached hashes,
// which memo tables and equality checks compare as identities).
//
// Contract: finish() depends only on the bytes written, never on how the
// writes cut them, and a stream and the same stream followed by zero bytes
// differ. No resistance to crafted collisions, and the values may change
// with the library's version, so nothing stored or sent to another process
// may hold one: those identities use SipHash (hash.h), whose values are
// pinned.
//
// The stream goes through XXH3's 128-bit form (libxxhash), built inline
// here so a short write costs a copy into its buffer and no call.
#pragma once

#include <cstddef>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "orvel-utils/hash.h"

namespace orvel::utils {

class QuickHasher128 {
 public:
  QuickHasher128() noexcept { XXH3_128bits_reset(&state_); }
  QuickHasher128(const QuickHasher128&) = delete;
  QuickHasher128& operator=(const QuickHasher128&) = delete;

  void write(const void* data, std::size_t n) noexcept {
    if (n == 0) return;  // data may then be null
    XXH3_128bits_update(&state_, data, n);
  }

  Hash128 finish() const noexcept {
    const XXH128_hash_t h = XXH3_128bits_digest(&state_);
    Hash128 out;
    out.lo = h.low64;
    out.hi = h.high64;
    return out;
  }

 private:
  XXH3_state_t state_;
};

}  // namespace orvel::utils
