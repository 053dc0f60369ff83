#include "orvel-library/model/plain_text.h"

#include <cstdint>

#include "foundations/deep.h"
#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element.h"

namespace orvel::library {

namespace {

// Whether values cast by `info` can be content or an array, the only kinds
// the walk looks into; what it cannot rule out counts as yes.
bool may_hold_text(const CastInfo& info) {
  switch (info.kind()) {
    case CastInfo::Kind::Any:
      return true;
    case CastInfo::Kind::Value:
      return info.value().is(ValueKind::Content) || info.value().is(ValueKind::Array);
    case CastInfo::Kind::Type:
      return info.accepted_type() == Type{&type_record_of(ValueKind::Content)} ||
             info.accepted_type() == Type{&type_record_of(ValueKind::Array)};
    case CastInfo::Kind::Union:
      for (const CastInfo& m : info.members())
        if (may_hold_text(m)) return true;
      return false;
  }
  return true;
}

// The fields of one element worth reading, in field order; an element with
// more than fit here reads every field. Most fields of text are style
// properties (sizes, paints, ...) whose values would only be copied and
// dropped.
struct ReadableFields {
  static constexpr size_t kMax = 7;
  const ElementRecord* elem = nullptr;
  uint8_t count = 0;
  bool all = false;
  uint16_t fields[kMax] = {};
};

ReadableFields readable_fields_of(const ElementRecord& elem) {
  ReadableFields out;
  out.elem = &elem;
  for (size_t i = 0; i < elem.fields.size(); ++i) {
    const FieldRecord& f = elem.fields[i];
    if (!f.get || !(f.variadic || !f.input || may_hold_text(f.input()))) continue;
    if (out.count == ReadableFields::kMax) {
      out.all = true;
      break;
    }
    out.fields[out.count++] = static_cast<uint16_t>(i);
  }
  return out;
}

// Per thread, so that no lock is taken (and trivially destroyed, so that
// reaching it costs no guard); two elements sharing a slot only recompute.
const ReadableFields& readable_fields(const ElementRecord& elem) {
  thread_local ReadableFields cache[64];
  ReadableFields& slot = cache[(reinterpret_cast<uintptr_t>(&elem) >> 4) & 63];
  if (slot.elem != &elem) slot = readable_fields_of(elem);
  return slot;
}

// One walk's output and the sequence element's record, looked up once.
struct Walk {
  std::string& out;
  const ElementRecord* sequence;
};

void walk(const Value& v, Walk& w);

// The stack is checked only where the walk goes one level deeper, so that
// leaves (text, spaces) cost no check.
void walk_deeper(const Value& v, Walk& w) {
  with_stack_room([&] { walk(v, w); });
}

void walk_content(const ContentRef& c, Walk& w) {
  // Sequences are most of a document's nodes: their children are walked in
  // place rather than read out as an array.
  if (c.elem == w.sequence) {
    const auto& children = static_cast<const SequenceElem&>(*c.header).children.items;
    with_stack_room([&] {
      for (const Value& child : children) walk(child, w);
    });
    return;
  }
  if (const PlainTextOps* ops = c.elem->capability<PlainTextOps>()) ops->plain_text(c, w.out);
  // A copy: the walk below may refill the cache slot.
  const ReadableFields readable = readable_fields(*c.elem);
  if (readable.all) {
    for (const FieldRecord& field : c.elem->fields) {
      if (!field.get) continue;
      std::optional<Value> v = field.get(*c.header);
      if (v) walk_deeper(*v, w);
    }
    return;
  }
  for (size_t k = 0; k < readable.count; ++k) {
    std::optional<Value> v = c.elem->fields[readable.fields[k]].get(*c.header);
    if (v) walk_deeper(*v, w);
  }
}

void walk(const Value& v, Walk& w) {
  if (v.is(ValueKind::Content)) {
    walk_content(v.as_content(), w);
  } else if (v.is(ValueKind::Array)) {
    with_stack_room([&] {
      for (const Value& item : v.as_array()) walk(item, w);
    });
  }
}

}  // namespace

void content_plain_text(const Value& content, std::string& out) {
  Walk w{out, &element_record<SequenceElem>()};
  walk(content, w);
}

}  // namespace orvel::library
