#include "paragraph_hashes.h"

#include <cstdint>
#include <vector>

#include "orvel-library/foundations/content_key_words.h"
#include "orvel-library/model/par.h"
#include "orvel-utils/quick_hasher128.h"

namespace orvel::realize {

namespace {

// One cache line: the identity's high half names the entry (its low half
// picks the set), a zero half stands for none.
struct Entry {
  uint64_t tag = 0;
  uint64_t fields = 0;
  utils::Hash128 made;
  utils::Hash128 key;
  utils::Hash128 materialized;
};
static_assert(sizeof(Entry) == 64);

// Two ways for each of 8192 sets: room for a long document's paragraphs,
// each pass over them finding most where the last one left them. A new
// paragraph goes first in its set, the older one second.
constexpr size_t kSets = size_t{1} << 13;

Entry* set_of(utils::Hash128 id) {
  thread_local std::vector<Entry> entries(2 * kSets);
  return entries.data() + 2 * (id.lo & (kSets - 1));
}

// A stream's name as an entry keeps it, never zero.
uint64_t fields_tag(utils::Hash128 fields) { return fields.lo == 0 ? 1 : fields.lo; }

Entry* entry_of(const ParagraphHashId& id) {
  Entry* set = set_of(id.id);
  for (size_t way = 0; way < 2; ++way)
    if (set[way].tag == id.id.hi) return &set[way];
  return nullptr;
}

}  // namespace

std::optional<ParagraphHashId> paragraph_hash_id(const library::Value& paragraph) {
  const library::ContentRef c = paragraph.as_content();
  const library::ContentHeader& h = *c.header;
  if (!h.lifecycle.overflow_words().empty()) return std::nullopt;
  const library::Value& body = static_cast<const library::ParElem&>(h).body.v;
  // At most 128 bytes for a grouping-made paragraph and a plain body: the
  // quick hash's short form, half the cost of its next one.
  uint64_t words[6 + library::kContentKeyWords];
  size_t n = 0;
  words[n++] = c.span;
  words[n++] = uint64_t{h.label.has_value()} | uint64_t{h.location.has_value()} << 1;
  if (h.label) words[n++] = *h.label;
  if (h.location) {
    words[n++] = h.location->hash.lo;
    words[n++] = h.location->hash.hi;
  }
  words[n++] = h.lifecycle.inline_word();
  n += library::content_key_words(body, words + n);
  ParagraphHashId out;
  out.id = utils::quick_hash128(words, n * sizeof(uint64_t));
  // A zero high half is an empty entry's.
  if (out.id.hi == 0) out.id.hi = 1;
  out.body = body.as_content().header;
  out.body_span = body.span();
  return out;
}

std::optional<utils::Hash128> remembered_made_hash(const ParagraphHashId& id) {
  if (const Entry* e = entry_of(id)) return e->made;
  return std::nullopt;
}

void remember_made_hash(const ParagraphHashId& id, utils::Hash128 made) {
  Entry* e = entry_of(id);
  if (!e) {
    e = set_of(id.id);
    e[1] = e[0];
  }
  *e = Entry{};
  e->tag = id.id.hi;
  e->made = made;
}

std::optional<utils::Hash128> remembered_key(const ParagraphHashId& id) {
  if (const Entry* e = entry_of(id); e && !e->key.is_zero()) return e->key;
  return std::nullopt;
}

void remember_key(const ParagraphHashId& id, utils::Hash128 key) {
  if (Entry* e = entry_of(id)) e->key = key;
}

std::optional<utils::Hash128> remembered_materialized_hash(const ParagraphHashId& id,
                                                           utils::Hash128 fields) {
  if (const Entry* e = entry_of(id); e && e->fields == fields_tag(fields)) return e->materialized;
  return std::nullopt;
}

void remember_materialized_hash(const ParagraphHashId& id, utils::Hash128 fields,
                                utils::Hash128 materialized) {
  if (Entry* e = entry_of(id)) {
    e->fields = fields_tag(fields);
    e->materialized = materialized;
  }
}

}  // namespace orvel::realize
