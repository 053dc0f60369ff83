#include "paragraph_hashes.h"

#include <cstdint>
#include <vector>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/content_key_words.h"
#include "orvel-library/model/par.h"
#include "orvel-utils/quick_hasher128.h"

namespace orvel::realize {

namespace {

// The identity's high half names the entry (its low half picks the set),
// a zero half stands for none.
struct Entry {
  uint64_t tag = 0;
  uint64_t fields = 0;
  utils::Hash128 made;
  utils::Hash128 key;
  utils::Hash128 materialized;
  // The body's data hash, for an identity read from its children.
  utils::Hash128 body;
};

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

// The quick hash of the paragraph's words, then a mark no key word of a
// body starts with, the body's header words but its data hash, and each
// child's key words: equal children's words give an equal data hash.
utils::Hash128 children_identity(const uint64_t* paragraph, size_t n,
                                 const library::ContentRef& body) {
  utils::QuickHasher128 q;
  q.write(paragraph, n * sizeof(uint64_t));
  const library::ContentHeader& h = *body.header;
  const auto& children = static_cast<const library::SequenceElem&>(h).children.items;
  uint64_t head[8];
  size_t k = 0;
  head[k++] = 2;
  head[k++] = reinterpret_cast<uintptr_t>(body.elem);
  head[k++] = uint64_t{h.label.has_value()} | uint64_t{h.location.has_value()} << 1;
  head[k++] = h.label ? *h.label : 0;
  head[k++] = h.location ? h.location->hash.lo : 0;
  head[k++] = h.location ? h.location->hash.hi : 0;
  head[k++] = h.lifecycle.inline_word();
  head[k++] = body.span;
  q.write(head, k * sizeof(uint64_t));
  // The children's words gathered a few at a time, each list led by its count.
  constexpr size_t kPerWrite = 8;
  uint64_t buffer[1 + kPerWrite * library::kContentKeyWords];
  size_t m = 0;
  buffer[m++] = children.size();
  size_t gathered = 0;
  for (const library::Value& child : children) {
    m += library::content_key_words(child, buffer + m);
    if (++gathered == kPerWrite) {
      q.write(buffer, m * sizeof(uint64_t));
      m = 0;
      gathered = 0;
    }
  }
  q.write(buffer, m * sizeof(uint64_t));
  return q.finish();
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
  ParagraphHashId out;
  const library::ContentRef b = body.as_content();
  if (b.elem == &library::element_record<library::SequenceElem>() && !b.header->hash.get() &&
      b.header->lifecycle.overflow_words().empty()) {
    // A body grouping just made has no data hash yet, and hashing it was
    // most of a paragraph's cost: it is named by what that hash is made of
    // (its header's words, its children's), and remembered with the rest.
    out.id = children_identity(words, n, b);
    out.by_children = true;
  } else {
    n += library::content_key_words(body, words + n);
    out.id = utils::quick_hash128(words, n * sizeof(uint64_t));
  }
  // A zero high half is an empty entry's.
  if (out.id.hi == 0) out.id.hi = 1;
  out.body = body.as_content().header;
  out.body_span = body.span();
  return out;
}

std::optional<utils::Hash128> remembered_made_hash(const ParagraphHashId& id) {
  const Entry* e = entry_of(id);
  if (!e) return std::nullopt;
  if (id.by_children) id.body->hash.set(e->body);
  return e->made;
}

void remember_made_hash(const ParagraphHashId& id, utils::Hash128 made) {
  // Filled by the data hash `made` was made from; without it, nothing is kept.
  const std::optional<utils::Hash128> body = id.body->hash.get();
  if (id.by_children && !body) return;
  Entry* e = entry_of(id);
  if (!e) {
    e = set_of(id.id);
    e[1] = e[0];
  }
  *e = Entry{};
  e->tag = id.id.hi;
  e->made = made;
  if (id.by_children) e->body = *body;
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
