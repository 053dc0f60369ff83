// The walk behind `serialize_value`, over any writer type: over a final
// writer its calls are direct and inline, which a binary format such as
// CBOR, spending a few bytes on most values, needs. `serialize_value` is
// the same walk over DataWriter. Content, symbols and the values written as
// their code text go out of line through the DataWriter interface.
#pragma once

#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/value.h"
#include "orvel-library/loading/serialize.h"
#include "orvel-utils/stack.h"
#include "support/expect.h"

namespace orvel::library::serialize_walk {

// Content, symbols and every kind beyond the data model's own.
void write_other(const Value& v, DataWriter& w);

// `depth` counts the containers around `v`.
template <class W>
void walk(const Value& v, W& w, unsigned depth = 0);

template <class W>
void walk_array(const EcoVec<Value>& items, W& w, unsigned depth) {
  w.begin_seq(items.size());
  for (const Value& item : items) walk(item, w, depth);
  w.end_seq();
}

template <class W>
void walk_dict(const OrderedMap<Value>& map, W& w, unsigned depth) {
  w.begin_map(map.size());
  for (const auto& e : map) {
    // A writer may take the key whole, its bytes inline or not.
    if constexpr (requires { w.key(e.key); })
      w.key(e.key);
    else
      w.key(e.key.view());
    walk(e.value, w, depth);
  }
  w.end_map();
}

template <class W>
void walk_container(const Value& v, W& w, unsigned depth) {
  if (v.is(ValueKind::Array))
    walk_array(v.as_array(), w, depth + 1);
  else if (v.is(ValueKind::Dict))
    walk_dict(v.as_dict()->map, w, depth + 1);
  else
    write_other(v, w);
}

// Containers go through the stack guard, so that values nested as deep as
// a document's loops go encode without overflow. The stack is measured at
// every eighth level only: measuring it costs more than writing most
// containers, and eight levels of the walk take a small part of the room
// the guard leaves.
inline constexpr unsigned kLevelsPerStackCheck = 8;

template <class W>
[[gnu::noinline]] void walk_nested(const Value& v, W& w, unsigned depth) {
  if (depth % kLevelsPerStackCheck != 0) return walk_container(v, w, depth);
  auto done = utils::maybe_grow_stack([&] { walk_container(v, w, depth); });
  support::expect(done.ok(), "stack room for a deeply nested value");
}

template <class W>
void walk(const Value& v, W& w, unsigned depth) {
  switch (v.kind()) {
    case ValueKind::None:
      w.null();
      return;
    case ValueKind::Bool:
      w.boolean(v.as_bool());
      return;
    case ValueKind::Int:
      w.integer(v.as_int());
      return;
    case ValueKind::Float:
      w.floating(v.as_float());
      return;
    case ValueKind::Str:
      if constexpr (requires { w.text(v.as_str()); })
        w.text(v.as_str());
      else
        w.text(v.as_str().view());
      return;
    case ValueKind::Bytes:
      w.bytes(v.as_bytes()->bytes());
      return;
    case ValueKind::Array:
    case ValueKind::Dict:
    case ValueKind::Content:
      walk_nested(v, w, depth);
      return;
    default:
      write_other(v, w);
      return;
  }
}

}  // namespace orvel::library::serialize_walk
