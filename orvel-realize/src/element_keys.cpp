#include "element_keys.h"

#include <cstdint>
#include <vector>

#include "orvel-library/foundations/content_key_words.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-utils/quick_hasher128.h"

namespace orvel::realize {

namespace {

// The words' quick hash names the entry: its high half is kept (a zero one
// stands for none), its low half picks the set.
struct KeyEntry {
  uint64_t tag = 0;
  utils::Hash128 key;
};

// Two ways for each of 4096 sets: room for a long document's strong and
// emphasized words. A new key goes first in its set, the older one second.
constexpr size_t kKeySets = size_t{1} << 12;

KeyEntry* key_set_of(utils::Hash128 id) {
  thread_local std::vector<KeyEntry> entries(2 * kKeySets);
  return entries.data() + 2 * (id.lo & (kKeySets - 1));
}

}  // namespace

utils::Hash128 element_key(const library::Value& elem) {
  uint64_t words[library::kContentKeyWords];
  const size_t n = library::content_key_words(elem, words);
  // An element whose lifecycle overflows its inline word is hashed whole.
  if (words[0] != 1) {
    utils::Hasher h;
    library::hash_content(h, elem.as_content());
    return h.finish();
  }
  utils::Hash128 id = utils::quick_hash128(words, n * sizeof(uint64_t));
  if (id.hi == 0) id.hi = 1;
  KeyEntry* set = key_set_of(id);
  for (size_t way = 0; way < 2; ++way)
    if (set[way].tag == id.hi) return set[way].key;
  // The element's words after the marker are what its hash feeds, in one block.
  utils::Hasher h;
  h.write_bytes(words + 1, (n - 1) * sizeof(uint64_t));
  const utils::Hash128 key = h.finish();
  set[1] = set[0];
  set[0] = KeyEntry{id.hi, key};
  return key;
}

}  // namespace orvel::realize
