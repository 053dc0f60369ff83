// Calling element constructors and set rules directly in tests, and reading
// fields back as their code representation.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/visualize/color.h"
#include "support/expect.h"
#include "../foundations/value_makers.h"

namespace orvel::library::testing {

// The element call: construct, then the leftovers rejected.
inline SourceResult<Value> construct_elem(const ElementRecord& rec, Args args) {
  EngineContext engine;
  CallContext context;
  return call_func(Value::func_element(&rec), engine, context, std::move(args));
}

// A set rule: the properties, then the leftovers rejected.
inline SourceResult<Styles> set_elem(const ElementRecord& rec, Args args) {
  EngineContext engine;
  LW_TRY(Styles styles, rec.set(engine, args));
  LW_TRY_VOID(args.reject_unused());
  return styles;
}

// An sRGB colour value.
inline Value rgb(float r, float g, float b) {
  Color c;
  c.process = {ColorSpace::Rgb, {r, g, b, 1}};
  return Value::color(c);
}

// An element made by a call that must succeed.
inline Value made(const ElementRecord& rec,
                  std::initializer_list<std::pair<const char*, Value>> items) {
  auto c = construct_elem(rec, make_args(items));
  support::expect(c.ok(), "the call succeeds");
  return *c;
}

// The properties of a set rule that must succeed.
inline Styles styles(const ElementRecord& rec,
                     std::initializer_list<std::pair<const char*, Value>> items) {
  auto s = set_elem(rec, make_args(items));
  support::expect(s.ok(), "the set rule succeeds");
  return *s;
}

// The outcome text of a call.
inline std::string call(const ElementRecord& rec,
                        std::initializer_list<std::pair<const char*, Value>> items) {
  return outcome(construct_elem(rec, make_args(items)));
}

// The outcome of a set rule: each property's field name (or id) and debug
// text, or the error's outcome text.
inline std::string set_outcome(const ElementRecord& rec, Args args) {
  auto styles = set_elem(rec, std::move(args));
  if (!styles) {
    SourceResult<Value> failed = support::err(styles.error());
    return outcome(failed);
  }
  std::string out;
  for (const Style& s : *styles) {
    const Property* p = s.property();
    if (!out.empty()) out += ", ";
    out += p->field < rec.fields.size() ? std::string(rec.fields[p->field].name)
                                        : "#" + std::to_string(p->field);
    out += "=" + p->value->debug();
  }
  return out;
}

// What a named-argument reader took: its debug text, "absent", or the
// error's outcome text.
template <class T>
std::string taken(const SourceResult<std::optional<T>>& r) {
  if (!r) {
    SourceResult<Value> failed = support::err(r.error());
    return outcome(failed);
  }
  if (!*r) return "absent";
  return FieldType<T>::debug(**r);
}

inline const FieldRecord& field_of(const Value& content, std::string_view name) {
  const ElementRecord& rec = *content.as_content().elem;
  for (const FieldRecord& f : rec.fields)
    if (f.name == name) return f;
  support::expect(false, "the element has the field");
  return rec.fields[0];
}

// The field as get-or-style hands it to the language, "unset" when absent.
inline std::string read_field(const Value& content, std::string_view name,
                              const StyleChain& chain = StyleChain()) {
  auto v = field_of(content, name).get_or_style(*content.as_content().header, chain);
  return v ? repr_string(*v) : "unset";
}

// The field's own value only.
inline std::string own_field(const Value& content, std::string_view name) {
  auto v = field_of(content, name).get(*content.as_content().header);
  return v ? repr_string(*v) : "unset";
}

// A dictionary of the entries in order.
inline Value align(HorizontalAlignment h) { return alignment_into_value(Alignment::horizontal(h)); }
inline Value align(VerticalAlignment v) { return alignment_into_value(Alignment::vertical(v)); }
inline Value align(HorizontalAlignment h, VerticalAlignment v) {
  return alignment_into_value(Alignment::both(h, v));
}

}  // namespace orvel::library::testing
