/*
 * Converts HTML attributes between dictionary values and a list of interned names with text, and
 * merges, prints and hashes such lists. The cast checks names through validate_attribute_name, and
 * to_dict resolves the handles back to text. The list keeps its insertion order, and lookups scan
 * it from the front.
 */
#include "orvel-library/html/html_attrs.h"

#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/html/html_names.h"

namespace orvel::library {

const Str* HtmlAttrs::get(utils::PicoString name) const {
  for (const HtmlAttr& a : list)
    if (a.name == name) return &a.value;
  return nullptr;
}

Value HtmlAttrs::to_dict() const {
  OrderedMap<Value> map;
  for (const HtmlAttr& a : list)
    map.insert(Str(utils::resolve_pico_string(a.name).as_str()), Value::str(a.value));
  return make_dict(std::move(map));
}

// Inner attributes win, and outer ones are appended only where the name is missing: inner class=a
// with outer class=b, id=c gives class=a, id=c.
HtmlAttrs fold_html_attrs(HtmlAttrs inner, const HtmlAttrs& outer) {
  if (outer.list.empty()) return inner;
  if (inner.list.empty()) return outer;
  for (const HtmlAttr& a : outer.list)
    if (!inner.get(a.name)) inner.list.push_back(a);
  return inner;
}

std::string debug_html_attrs(const HtmlAttrs& attrs) {
  std::string out = "HtmlAttrs([";
  for (std::size_t i = 0; i < attrs.list.size(); ++i) {
    if (i) out += ", ";
    out += "(";
    out += utils::resolve_pico_string(attrs.list[i].name).as_str();
    out += ", ";
    out += repr_string_literal(attrs.list[i].value.view());
    out += ")";
  }
  return out + "])";
}

HintedResult<HtmlAttrs> Cast<HtmlAttrs>::cast(Value v) {
  if (!v.is(ValueKind::Dict)) return support::err(cast_mismatch_error(describe(), v));
  HtmlAttrs out;
  const OrderedMap<Value>& map = v.as_dict()->map;
  out.reserve(map.size());
  // The first bad name or unconvertible value ends the cast with its error, so no partial list
  // gets out.
  for (const auto& entry : map) {
    auto name = validate_attribute_name(entry.key.view());
    if (!name) return support::err(hinted(std::move(name).error()));
    LW_TRY(Str text, cast_value_to_str(entry.value));
    out.push(*name, std::move(text));
  }
  return out;
}

void FieldType<HtmlAttrs>::hash(DynHasher& h, const HtmlAttrs& v) {
  h.write_len(v.list.size());
  for (const HtmlAttr& a : v.list) {
    h.write_u64(a.name.id());
    h.write_str(a.value);
  }
}

}  // namespace orvel::library
