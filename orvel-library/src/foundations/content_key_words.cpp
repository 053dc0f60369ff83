/*
 * Writes a key for a value into out and returns its length in words. Content without overflow
 * words is keyed by its element words; any other value by its 128-bit hash.
 */
#include "orvel-library/foundations/content_key_words.h"

#include "foundations/element_words.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

// Ties the size callers reserve for out to the longer form: the leading word plus the element
// words.
static_assert(kContentKeyWords == 1 + kElementWords);

std::size_t content_key_words(const Value& v, uint64_t* out) {
  if (v.is(ValueKind::Content)) {
    const ContentRef c = v.as_content();
    if (c.header->lifecycle.overflow_words().empty()) {
      out[0] = 1;
      return 1 + element_words(c, out + 1);
    }
  }
  const Hash128 full = hash128_of(v);
  // The leading word is 0 for a hash and 1 for element words, so the two forms cannot be mistaken
  // for each other.
  out[0] = 0;
  out[1] = full.lo;
  out[2] = full.hi;
  return 3;
}

}  // namespace orvel::library
