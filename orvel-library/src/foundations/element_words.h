// The words an element is hashed by when its lifecycle has no overflow
// words — what `feed_content` writes for it — gathered in one buffer: the
// engine's hash writes them as one block, and keys that never leave the
// process take them as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

// The most words `element_words` writes.
inline constexpr std::size_t kElementWords = 11;

// Writes the element's words at `out` (room for kElementWords); the count.
// Only for an element whose lifecycle has no overflow words.
inline std::size_t element_words(const ContentRef& c, uint64_t* out) {
  const ContentHeader& header = *c.header;
  std::size_t n = 0;
  out[n++] = reinterpret_cast<uintptr_t>(c.elem);
  out[n++] = header.label.has_value();
  if (header.label) out[n++] = *header.label;
  out[n++] = header.location.has_value();
  if (header.location) {
    out[n++] = header.location->hash.lo;
    out[n++] = header.location->hash.hi;
  }
  out[n++] = header.lifecycle.inline_word();
  out[n++] = 0;  // no overflow words
  const Hash128 data = content_data_hash(c);
  out[n++] = data.lo;
  out[n++] = data.hi;
  out[n++] = c.span;
  return n;
}

// A list of contents into `h`: the count, then each one's feed (the same
// bytes as writing each through `hash_content_dyn`).
void hash_content_list_dyn(DynHasher& h, std::span<const Value> items);

}  // namespace orvel::library
