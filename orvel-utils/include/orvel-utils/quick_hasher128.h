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
// The stream goes through XXH3's 128-bit form (libxxhash). Writes take the
// library's dispatching entry, which runs the widest vector unit the
// processor has (AVX2 where present: about four times the SSE2 form built
// inline on long streams) and gives the same value on every unit. Callers
// gather small fields into large writes (a frame streams kilobytes).
#pragma once

#include <cstddef>

#define XXH_STATIC_LINKING_ONLY  // the state's layout, to hold it in place
#include <xxhash.h>
#if defined(__x86_64__)
#include <xxh_x86dispatch.h>
#endif

#include "orvel-utils/hash.h"

namespace orvel::utils {

inline Hash128 quick_hash128_of(const XXH128_hash_t& h) noexcept {
  Hash128 out;
  out.lo = h.low64;
  out.hi = h.high64;
  return out;
}

// A short input hashed in one call, with no streaming state to set up; the
// same value as a QuickHasher128 fed the same bytes.
inline Hash128 quick_hash128(const void* data, std::size_t n) noexcept {
  return quick_hash128_of(XXH3_128bits(data, n));
}

class QuickHasher128 {
 public:
  QuickHasher128() noexcept { XXH3_128bits_reset(&state_); }
  QuickHasher128(const QuickHasher128&) = delete;
  QuickHasher128& operator=(const QuickHasher128&) = delete;

  void write(const void* data, std::size_t n) noexcept {
    if (n == 0) return;  // data may then be null
#if defined(__x86_64__)
    XXH3_128bits_update_dispatch(&state_, data, n);
#else
    XXH3_128bits_update(&state_, data, n);
#endif
  }

  Hash128 finish() const noexcept { return quick_hash128_of(XXH3_128bits_digest(&state_)); }

 private:
  XXH3_state_t state_;
};

}  // namespace orvel::utils
