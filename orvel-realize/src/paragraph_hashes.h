// The hashes a paragraph made with no field given takes on its way through
// preparation (its data hash as made, its key, its data hash once its
// fields are materialized), remembered on each thread under what they are
// made of: the next layout pass realizes the same paragraphs again, and
// these hashes were much of preparing each. Private to the library.
#pragma once

#include <optional>

#include "orvel-library/foundations/value.h"
#include "orvel-utils/hash.h"

namespace orvel::realize {

// What a paragraph's remembered hashes are found by: its header's words
// but its data hash, its span and its body's words (the key's and the data
// hashes' whole input), or, for a body with no data hash yet, the body's
// header words and its children's; and the body they were read from.
struct ParagraphHashId {
  utils::Hash128 id;
  const library::ContentHeader* body = nullptr;
  library::SpanBits body_span = 0;
  // Named by the body's children, the body having no data hash yet: it
  // takes the remembered one with the made hash.
  bool by_children = false;
};

// None for a paragraph whose lifecycle overflows its inline word.
std::optional<ParagraphHashId> paragraph_hash_id(const library::Value& paragraph);

// The remembered hashes, each from the same input as when remembered; the
// data hash as made is remembered first, and a new one forgets the others.
// For an identity read from the body's children, the body's data hash goes
// with the made hash: it must be filled when that is remembered, and is
// filled again when it is found.
std::optional<utils::Hash128> remembered_made_hash(const ParagraphHashId& id);
void remember_made_hash(const ParagraphHashId& id, utils::Hash128 made);
std::optional<utils::Hash128> remembered_key(const ParagraphHashId& id);
void remember_key(const ParagraphHashId& id, utils::Hash128 key);
// `fields` names the stream of the materialized fields the hash goes on from.
std::optional<utils::Hash128> remembered_materialized_hash(const ParagraphHashId& id,
                                                           utils::Hash128 fields);
void remember_materialized_hash(const ParagraphHashId& id, utils::Hash128 fields,
                                utils::Hash128 materialized);

}  // namespace orvel::realize
