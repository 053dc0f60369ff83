/*
 * Defines how a sequence of content values is hashed, compared and printed, and builds such
 * sequences, including one shared empty instance.
 */
#include "orvel-library/content.h"

#include <mutex>

#include "orvel-library/equal.h"
#include "orvel-library/module.h"
#include "orvel-library/repr.h"

namespace orvel::library {

namespace {

// An unchecked cast: the header must really be a SequenceElem, which holds for values that
// make_sequence pairs with kSequence.
const SequenceElem& as_seq(const ContentHeader& c) { return static_cast<const SequenceElem&>(c); }

const ElementRecord kSequence = {
    .name = "sequence",
    .title = "Sequence",
    .docs = "A sequence of content.",
    .field_id = [](std::string_view name) -> std::optional<uint8_t> {
      if (name == "children") return 0;
      return std::nullopt;
    },
    .hash =
        [](const ContentHeader& c, DynHasher& h) {
          const auto& children = as_seq(c).children;
          // Writing the length first makes the child count part of the hash.
          h.write_len(children.size());
          for (const Value& child : children) {
            if (child.is(ValueKind::Content))
              h.write_hash(content_data_hash(child.as_content()));
            else
              hash_value_dyn(h, child);
          }
        },
    .fields_eq =
        [](const ContentHeader& a, const ContentHeader& b) {
          return array_equal(as_seq(a).children, as_seq(b).children);
        },
    .fields_repr =
        [](const ContentHeader& c) {
          std::vector<std::string> pieces;
          // Children are printed in order, each by its own repr.
          for (const Value& child : as_seq(c).children) pieces.push_back(repr_string(child));
          return "sequence" + repr_paren_list(pieces, false);
        },
};

}  // namespace

const ElementRecord& sequence_record() { return kSequence; }

Value make_sequence(EcoVec<Value> children) {
  auto seq = make_rc<SequenceElem>();
  seq->children = std::move(children);
  return Value::content(Rc<ContentHeader>(std::move(seq)), &kSequence, kDetachedSpan);
}

const Value& empty_content() {
  // Built on the first call and deliberately never deleted, so the reference stays valid even
  // while other statics are destroyed at exit.
  static const Value* empty = new Value(make_sequence({}));
  return *empty;
}

}  // namespace orvel::library
