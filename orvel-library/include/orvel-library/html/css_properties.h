// Properties: the CSS of an HTML element, a list of (name, value) entries
// kept sorted by name, one entry per name.
//
// Contract: a shared copy-on-write list like HtmlAttrs. Names are static
// texts of the program compared byte by byte, a prefix before the longer
// name; `properties_push` replaces the value of a present name and inserts
// a new one at its sorted place, making the list unique first.
#pragma once

#include <string>
#include <string_view>

#include "orvel-library/foundations/element.h"

namespace orvel::library {

struct CssProperty {
  std::string_view name;  // static
  Str value;
  friend bool operator==(const CssProperty& a, const CssProperty& b) {
    return a.name == b.name && a.value == b.value;
  }
};

struct Properties {
  EcoVec<CssProperty> list;
  // The value of `name`, if present.
  const Str* get(std::string_view name) const;
  friend bool operator==(const Properties&, const Properties&) = default;
};

void properties_push(Properties& css, std::string_view name, Str value);
// A single owner for the list, with room for `additional` more entries.
inline void properties_make_unique(Properties& css) { css.list.reserve(0); }
inline void properties_reserve(Properties& css, std::size_t additional) {
  css.list.reserve(additional);
}

// "Properties([Property { name: \"color\", value: \"#ff8000\" }])".
std::string debug_properties(const Properties& css);

// Internal to the HTML model: no value casts to it.
template <>
struct Cast<Properties> {
  static bool accepts(const Value&) { return false; }
  static HintedResult<Properties> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Dict); }
};
template <>
struct FieldType<Properties> {
  // A dictionary from property names to values.
  static Value to_value(const Properties& v);
  static void hash(DynHasher& h, const Properties& v);
  static bool eq(const Properties& a, const Properties& b) { return a == b; }
  static std::string debug(const Properties& v) { return debug_properties(v); }
};

}  // namespace orvel::library
