/*
 * Walks a content tree depth first and returns the first element a selector matches. The two
 * helpers call each other: one unwraps arrays and content values, the other tests an element
 * before its fields, so a parent wins over its descendants and fields are tried in record order.
 */
#include "orvel-library/model/find_first.h"

#include "foundations/deep.h"

namespace orvel::library {

namespace {

std::optional<Value> search(const Value& v, const Selector& selector);

std::optional<Value> search_content(const Value& content, const Selector& selector) {
  ContentRef c = content.as_content();
  if (selector_matches(c, selector)) return content;
  for (const FieldRecord& field : c.elem->fields) {
    if (!field.get) continue;
    std::optional<Value> v = field.get(*c.header);
    if (!v) continue;
    if (auto found = search(*v, selector)) return found;
  }
  return std::nullopt;
}

std::optional<Value> search(const Value& v, const Selector& selector) {
  // Nesting depth becomes recursion depth, so each content level first asks with_stack_room for
  // space.
  if (v.is(ValueKind::Content))
    return with_stack_room([&] { return search_content(v, selector); });
  if (v.is(ValueKind::Array))
    for (const Value& item : v.as_array())
      if (auto found = search(item, selector)) return found;
  return std::nullopt;
}

}  // namespace

std::optional<Value> content_find_first(const Value& content, const Selector& selector) {
  return search(content, selector);
}

}  // namespace orvel::library
