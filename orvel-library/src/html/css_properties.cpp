/*
 * Keeps CSS properties in one list sorted by name and gives that list its debug text, dictionary
 * form and hash. properties_push finds the place by binary search and so maintains the order. The
 * printer, the dictionary and the hash walk the list as it stands, so pushing the same properties
 * in another order gives the same result in all three.
 */
#include "orvel-library/html/css_properties.h"

#include "orvel-library/foundations/format.h"

namespace orvel::library {

const Str* Properties::get(std::string_view name) const {
  for (const CssProperty& p : list)
    if (p.name == name) return &p.value;
  return nullptr;
}

void properties_push(Properties& css, std::string_view name, Str value) {
  // string_view's ordering is bytewise with a prefix first.
  std::size_t lo = 0, hi = css.list.size();
  // Lower-bound search: "color" pushed into border, display meets display at 1 (hi = 1), then
  // border at 0 (lo = 1), and is inserted at 1.
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    int c = css.list[mid].name.compare(name);
    if (c == 0) {
      css.list.at_mut(mid).value = std::move(value);
      return;
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  css.list.insert(lo, CssProperty{name, std::move(value)});
}

std::string debug_properties(const Properties& css) {
  std::string out = "Properties([";
  for (std::size_t i = 0; i < css.list.size(); ++i) {
    if (i) out += ", ";
    out += "Property { name: ";
    out += repr_string_literal(css.list[i].name);
    out += ", value: ";
    out += repr_string_literal(css.list[i].value.view());
    out += " }";
  }
  return out + "])";
}

// Refuses whatever it is given, so properties cannot come from a user value.
HintedResult<Properties> Cast<Properties>::cast(Value v) {
  return support::err(cast_mismatch_error(describe(), v));
}

Value FieldType<Properties>::to_value(const Properties& v) {
  OrderedMap<Value> map;
  for (const CssProperty& p : v.list) map.insert(Str(p.name), Value::str(p.value));
  return make_dict(std::move(map));
}

void FieldType<Properties>::hash(DynHasher& h, const Properties& v) {
  h.write_len(v.list.size());
  for (const CssProperty& p : v.list) {
    h.write_str(p.name);
    h.write_str(p.value);
  }
}

}  // namespace orvel::library
