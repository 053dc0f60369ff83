// The words that name a value in a key that never leaves the process (a
// memo key over many children, hashed with the quick hash in one block):
// an element by what its hash reads (kind, label, location, lifecycle, the
// data's kept hash and the span), without streaming each word through the
// engine's hash; anything else by its full hash.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvel-library/foundations/value.h"

namespace orvel::library {

// The most words `content_key_words` writes for one value.
inline constexpr std::size_t kContentKeyWords = 12;

// Writes the value's words at `out` (room for kContentKeyWords); the count.
// Different values give different words wherever their hashes differ.
std::size_t content_key_words(const Value& v, uint64_t* out);

}  // namespace orvel::library
