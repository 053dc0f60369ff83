// The lists, which HTML numbers itself (so markers, indents and spacing
// stay behind), and raw text as `code`.
#include <string>
#include <utility>

#include "orvel-html/html_rules.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/show_rule.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/model/enum.h"
#include "orvel-library/model/list.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/raw.h"
#include "../content_as.h"
#include "rule_helpers.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

namespace {

// One child as itself, several as a sequence, none as the empty content.
Value children_body(lib::EcoVec<Value> children) {
  // Empty content stands in for no children, so callers can pass on a list without items
  // unchecked.
  if (children.empty()) return lib::empty_content();
  if (children.size() == 1) return children[0];
  return lib::content_sequence(std::move(children));
}

// A loose list's items end in a paragraph break, as they would between
// paragraphs.
Value item_body(Value body, bool tight) {
  // The break is appended inside the item, so it ends up before the closing tag of the `li` or
  // `dd`.
  if (!tight) lib::append_parbreak(body);
  return body;
}

// The item takes the span of its source child, which lets messages about it point at that child
// and not at the whole list.
Value list_item(Value body, std::optional<lib::HtmlAttrs> attrs, lib::SpanBits span) {
  Value li = html_elem_with(pico_constant("li"), std::move(attrs), std::move(body));
  li.set_span(span);
  return li;
}

}  // namespace

// The `tight` setting is read once from the list and applied to all of its items; a list that
// leaves it unset counts as tight.
SourceResult<Value> html_show_rule_list(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& list = as<lib::ListElem>(elem);
  const bool tight = lib::field_get_or_style<&lib::ListElem::tight>(list, styles).value_or(true);
  lib::EcoVec<Value> items;
  for (const Value& child : list.children.items)
    items.push_back(
        list_item(item_body(as<lib::ListItem>(child).body.v, tight), std::nullopt, child.span()));
  return html_block_wrapper(
      html_elem_with(pico_constant("ul"), std::nullopt, children_body(std::move(items))), elem.span());
}

// Numbers are never written as text. What the source sets explicitly becomes `reversed`, `start`
// or `value`, and the browser counts the rest.
SourceResult<Value> html_show_rule_enum(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& list = as<lib::EnumElem>(elem);
  const bool tight = lib::field_get_or_style<&lib::EnumElem::tight>(list, styles).value_or(true);
  std::optional<lib::HtmlAttrs> attrs;
  // `reversed` is a boolean attribute: its presence alone turns it on, so it must be left out, not
  // set to false, for an ascending list.
  if (lib::field_get_or_style<&lib::EnumElem::reversed>(list, styles).value_or(false))
    attrs.emplace().push(pico_constant("reversed"), lib::Str("reversed"));
  std::optional<lib::EnumNumber> start = lib::field_get_or_style<&lib::EnumElem::start>(list, styles);
  if (start && start->custom) {
    // `reversed` may already be stored here, and creating the attributes anew would lose it.
    if (!attrs) attrs.emplace();
    attrs->push(pico_constant("start"), lib::Str(std::to_string(*start->custom)));
  }
  lib::EcoVec<Value> items;
  for (const Value& child : list.children.items) {
    const auto& item = as<lib::EnumItem>(child);
    std::optional<lib::HtmlAttrs> value;
    std::optional<lib::EnumNumber> number =
        lib::field_get_or_style<&lib::EnumItem::number>(item, styles);
    // Only an item with an explicit number gets a `value`, and the items after it count on from
    // there. With a start of 3 and three items of which the second is set to 7, the page shows 3,
    // 7 and 8.
    if (number && number->custom)
      value.emplace().push(pico_constant("value"), lib::Str(std::to_string(*number->custom)));
    items.push_back(list_item(item_body(item.body.v, tight), std::move(value), child.span()));
  }
  return html_block_wrapper(
      html_elem_with(pico_constant("ol"), std::move(attrs), children_body(std::move(items))),
      elem.span());
}

// Terms and descriptions become alternating `dt` and `dd` children of one `dl`, each with the span
// of its own part of the source.
SourceResult<Value> html_show_rule_terms(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& list = as<lib::TermsElem>(elem);
  const bool tight = lib::field_get_or_style<&lib::TermsElem::tight>(list, styles).value_or(true);
  lib::EcoVec<Value> pairs;
  for (const Value& child : list.children.items) {
    const auto& item = as<lib::TermItem>(child);
    Value dt = html_elem_with(pico_constant("dt"), std::nullopt, item.term.v);
    dt.set_span(item.term.v.span());
    // Looseness affects only the description; the term never gets a paragraph break.
    Value dd = html_elem_with(pico_constant("dd"), std::nullopt, item_body(item.description.v, tight));
    dd.set_span(item.description.v.span());
    pairs.push_back(std::move(dt));
    pairs.push_back(std::move(dd));
  }
  // Even one pair is a sequence: the two elements are siblings.
  Value body = pairs.empty() ? lib::empty_content() : lib::content_sequence(std::move(pairs));
  return html_block_wrapper(html_elem_with(pico_constant("dl"), std::nullopt, std::move(body)),
                            elem.span());
}

// The text comes from the prepared `lines`, not from the raw source. If they are unset, the `code`
// element is still made but stays empty.
SourceResult<Value> html_show_rule_raw(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& raw = as<lib::RawElem>(elem);
  lib::EcoVec<Value> items;
  if (raw.lines) {
    for (const Value& line : raw.lines->v.as_array()) {
      // A break goes in only once something precedes it, so none leads or trails: three lines give
      // five children, line, break, line, break, line.
      if (!items.empty()) items.push_back(lib::shared_linebreak_content());
      items.push_back(line);
    }
  }
  std::optional<lib::HtmlAttrs> attrs;
  // The language is kept as a data attribute on `code`, in the inline and the block form alike.
  std::optional<lib::OptionalStr> lang = lib::field_get_or_style<&lib::RawElem::lang>(raw, styles);
  if (lang && lang->v) attrs.emplace().push(pico_constant("data-lang"), *lang->v);
  Value code = html_elem_with(pico_constant("code"), std::move(attrs), children_body(std::move(items)));
  code.set_span(elem.span());
  // Inline raw text returns the bare `code`, without the block wrapper, so that it stays in the
  // run of the paragraph. A block is the same element placed in a `pre`.
  if (!lib::field_get_or_style<&lib::RawElem::block>(raw, styles).value_or(false)) return code;
  return html_block_wrapper(html_elem_with(pico_constant("pre"), std::nullopt, std::move(code)),
                            elem.span());
}

}  // namespace orvel::html
