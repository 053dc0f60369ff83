// HtmlAttrs: the ordered attributes of an HTML element, and how the lists
// given at several style levels merge.
//
// Contract: a shared copy-on-write list (copies share the buffer; the first
// change through a shared copy copies it). Order is the order of pushes; a
// push never looks for an attribute of the same name. Names are validated
// before they are pushed (html_names.h).
#pragma once

#include <cstddef>
#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-utils/pico.h"

namespace orvel::library {

struct HtmlAttr {
  utils::PicoString name;
  Str value;
  friend bool operator==(const HtmlAttr&, const HtmlAttr&) = default;
};

struct HtmlAttrs {
  EcoVec<HtmlAttr> list;

  void push(utils::PicoString name, Str value) { list.push_back(HtmlAttr{name, std::move(value)}); }
  // Room for `n` more pairs; the list is unique afterwards.
  void reserve(std::size_t n) { list.reserve(n); }
  // The value of the first attribute of that name, if any.
  const Str* get(utils::PicoString name) const;
  // A dictionary from the names' texts to string values, in list order.
  Value to_dict() const;

  friend bool operator==(const HtmlAttrs&, const HtmlAttrs&) = default;
};

// The inner list in its order, then each outer attribute whose name the
// result does not hold yet.
HtmlAttrs fold_html_attrs(HtmlAttrs inner, const HtmlAttrs& outer);

// "HtmlAttrs([(class, \"a\"), ...])".
std::string debug_html_attrs(const HtmlAttrs& attrs);

// A dictionary of strings: each key validated as an attribute name, each
// value a string or a symbol.
template <>
struct Cast<HtmlAttrs> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Dict); }
  static HintedResult<HtmlAttrs> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Dict); }
};
template <>
struct FieldType<HtmlAttrs> {
  static Value to_value(const HtmlAttrs& v) { return v.to_dict(); }
  static void hash(DynHasher& h, const HtmlAttrs& v);
  static bool eq(const HtmlAttrs& a, const HtmlAttrs& b) { return a == b; }
  static std::string debug(const HtmlAttrs& v) { return debug_html_attrs(v); }
};

}  // namespace orvel::library
