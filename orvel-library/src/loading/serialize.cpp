/*
 * Writes values through a DataWriter, adding to the shared walk the cases it leaves out of line:
 * content becomes a map of its fields, a symbol its text, and other kinds their code
 * representation.
 */
#include "orvel-library/loading/serialize.h"

#include <utility>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/repr.h"
#include "serialize_walk.h"

namespace orvel::library {

namespace {

void write_content(const Value& v, DataWriter& w) {
  ContentRef c = v.as_content();
  // Collected first because `begin_map` needs the count, and absent fields are left out. The extra
  // 1 is the "func" entry.
  std::vector<std::pair<std::string_view, Value>> fields;
  for (const FieldRecord& f : c.elem->fields)
    if (auto field = f.get(*c.header)) fields.emplace_back(f.name, std::move(*field));
  if (c.header->label) fields.emplace_back("label", Value::label(*c.header->label));
  w.begin_map(1 + fields.size());
  w.key("func");
  w.text(c.elem->name);
  for (const auto& [name, field] : fields) {
    w.key(name);
    // Starts a new walk at depth 0, where the stack is measured for a container, so nested content
    // stays guarded.
    serialize_value(field, w);
  }
  w.end_map();
}

}  // namespace

void serialize_walk::write_other(const Value& v, DataWriter& w) {
  switch (v.kind()) {
    case ValueKind::Symbol:
      w.text(symbol_resolve_text(v));
      return;
    case ValueKind::Content:
      write_content(v, w);
      return;
    default:
      w.text(repr_value(v).view());
      return;
  }
}

void serialize_value(const Value& v, DataWriter& w) { serialize_walk::walk(v, w); }

}  // namespace orvel::library
