// Bibliographies as a section of unmarked references, each item where its
// citations link to, and citation groups as their rendered text.
#include <utility>

#include "orvel-html/css.h"
#include "orvel-html/html_rules.h"
#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/bib/works_memo.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/link.h"
#include "orvel-library/text/space.h"
#include "rule_helpers.h"
#include "support/expect.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

namespace {

// The label column's text in front of the reference; a label that links
// to the first citation is the way back to it.
Value entry_text(const lib::ReferenceEntry& entry) {
  // An entry without a label is the bare reference, with neither span nor space around it.
  if (!entry.prefix) return entry.reference;
  Value prefix = *entry.prefix;
  // Comparing the element record tells the exact type, so a label that isn't itself a direct link
  // goes into the span without a role.
  if (prefix.as_content().elem == &lib::element_record<lib::DirectLinkElem>())
    prefix = html_style_role(std::move(prefix), "doc-backlink");
  lib::HtmlAttrs attrs;
  attrs.push(pico_constant("class"), lib::Str("prefix"));
  return lib::content_sequence(lib::EcoVec<Value>{
      html_elem_with(pico_constant("span"), std::move(attrs), std::move(prefix)),
      lib::shared_space_content(), entry.reference});
}

Value entry_item(const lib::ReferenceEntry& entry, lib::SpanBits span) {
  Value item = html_elem_with(pico_constant("li"), std::nullopt, entry_text(entry));
  // The location goes on the `li` itself, so a jump from a citation lands on the whole item, label
  // included. The header is written through `make_content_unique`, as content can be shared with
  // other holders.
  lib::make_content_unique(item)->location = entry.location;
  item.set_span(span);
  return item;
}

}  // namespace

// The references are looked up by this element's own location, and a failed lookup returns before
// any markup is built. The title and the list then become the two children of one `section`.
SourceResult<Value> html_show_rule_bibliography(const Value& elem, EngineContext& engine,
                                                StyleChain styles) {
  const auto& location = elem.as_content().header->location;
  support::expect(location.has_value(), "a shown bibliography has a location");
  const lib::SpanBits span = elem.span();
  // `works` has to stay in scope for as long as `refs` is used, since `refs` is a plain pointer
  // got from the works and owns nothing.
  lib::Rc<const lib::BibliographyWorks> works = lib::bibliography_works_memo(engine, span);
  LW_TRY(const lib::BibliographyReferences* refs,
         lib::lookup_bibliography_references(*works, *location, span));
  const auto& bib = static_cast<const lib::BibliographyElem&>(*elem.as_content().header);
  std::optional<Value> title = lib::bibliography_title(bib, span, styles);

  lib::EcoVec<Value> items;
  items.reserve(refs->entries.size());
  for (const lib::ReferenceEntry& entry : refs->entries) items.push_back(entry_item(entry, span));
  // Entries bring their own labels in the `prefix` span, so a bullet from the browser would be a
  // second marker.
  lib::Properties css;
  css_set_static(css, "list-style-type", "none");
  Value list = html_elem_with(pico_constant("ul"), std::nullopt, html_children_body(std::move(items)),
                              std::move(css));
  list.set_span(span);

  lib::HtmlAttrs attrs;
  attrs.push(pico_constant("role"), lib::Str("doc-bibliography"));
  // Only a class is set here; the indent itself is left to a style sheet that knows the name.
  if (refs->hanging_indent) attrs.push(pico_constant("class"), lib::Str("hanging-indent"));
  // Without a title the list is joined to empty content, so the section still takes its usual
  // shape.
  Value body = lib::join_content(title ? std::move(*title) : lib::empty_content(), std::move(list));
  return html_block_wrapper(html_elem_with(pico_constant("section"), std::move(attrs), std::move(body)),
                            span);
}

SourceResult<Value> html_show_rule_cite_group(const Value& elem, EngineContext& engine, StyleChain) {
  lib::Rc<const lib::BibliographyWorks> works = lib::bibliography_works_memo(engine, elem.span());
  // The realizer takes a result, so the plain pointer is wrapped as a successful one. `works`
  // keeps the target alive across the call.
  LW_TRY(Value shown, lib::cite_group_realize(SourceResult<const lib::BibliographyWorks*>(works.get()),
                                              elem, elem.span()));
  return html_style_role(std::move(shown), "doc-biblioref");
}

}  // namespace orvel::html
