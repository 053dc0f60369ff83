#include "orvel-library/loading/serialize.h"

#include <utility>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-utils/stack.h"
#include "support/expect.h"

namespace orvel::library {

namespace {

void write_content(const Value& v, DataWriter& w);

void write_value(const Value& v, DataWriter& w) {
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
    case ValueKind::Symbol:
      w.text(symbol_resolve_text(v));
      return;
    case ValueKind::Str:
      w.text(v.as_str().view());
      return;
    case ValueKind::Bytes:
      w.bytes(v.as_bytes()->bytes());
      return;
    case ValueKind::Content:
      write_content(v, w);
      return;
    case ValueKind::Array: {
      const EcoVec<Value>& items = v.as_array();
      w.begin_seq(items.size());
      for (const Value& item : items) serialize_value(item, w);
      w.end_seq();
      return;
    }
    case ValueKind::Dict: {
      const OrderedMap<Value>& map = v.as_dict()->map;
      w.begin_map(map.size());
      for (const auto& e : map) {
        w.key(e.key.view());
        serialize_value(e.value, w);
      }
      w.end_map();
      return;
    }
    default:
      w.text(repr_value(v).view());
      return;
  }
}

void write_content(const Value& v, DataWriter& w) {
  ContentRef c = v.as_content();
  std::vector<std::pair<std::string_view, Value>> fields;
  for (const FieldRecord& f : c.elem->fields)
    if (auto field = f.get(*c.header)) fields.emplace_back(f.name, std::move(*field));
  if (c.header->label) fields.emplace_back("label", Value::label(*c.header->label));
  w.begin_map(1 + fields.size());
  w.key("func");
  w.text(c.elem->name);
  for (const auto& [name, field] : fields) {
    w.key(name);
    serialize_value(field, w);
  }
  w.end_map();
}

}  // namespace

void serialize_value(const Value& v, DataWriter& w) {
  bool nests = v.is(ValueKind::Array) || v.is(ValueKind::Dict) || v.is(ValueKind::Content);
  if (!nests) return write_value(v, w);
  auto done = utils::maybe_grow_stack([&] { write_value(v, w); });
  support::expect(done.ok(), "stack room for a deeply nested value");
}

}  // namespace orvel::library
