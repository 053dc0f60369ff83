// The rules that turn an element into one HTML element around its body (or
// into nothing, or into the body alone), and the pieces every rule shares.
#include <utility>

#include "orvel-html/css.h"
#include "orvel-html/html_rules.h"
#include "orvel-library/bib/csl_elems.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/model/emph.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/reference.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/model/table.h"
#include "orvel-library/text/highlight.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/smallcaps.h"
#include "orvel-library/text/strike.h"
#include "orvel-library/text/underline.h"
#include "../content_as.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

namespace {

// An HTML element around `body`, without attributes and with `css` only
// when given.
Value element_around(utils::PicoString tag, const lib::ContentValue& body,
                     std::optional<lib::Properties> css = std::nullopt,
                     std::optional<lib::HtmlAttrs> attrs = std::nullopt) {
  // The body is always given, even if it is empty content; an element that must have no body at
  // all, such as the divider's, calls pack_html_elem directly.
  return lib::pack_html_elem(tag, std::move(attrs), lib::OptionalContent(body), std::move(css),
                             std::nullopt);
}

// E must be the element type that the rule table pairs with the calling rule, and must have a body
// field.
template <class E>
Value body_in(utils::PicoString tag, const Value& elem) {
  return element_around(tag, as<E>(elem).body);
}

// The inline container with one CSS property.
Value span_with(const lib::ContentValue& body, std::string_view name, std::string_view value) {
  // The decoration is written as CSS on a neutral span, for looks that have no HTML tag of their
  // own in these rules.
  lib::Properties css;
  css_set_static(css, name, value);
  return element_around(pico_constant("span"), body, std::move(css));
}

// Only the class name is written and no CSS goes with it, so the look of such an element is left
// to a stylesheet.
lib::HtmlAttrs class_attr(std::string_view word) {
  lib::HtmlAttrs attrs;
  attrs.push(pico_constant("class"), lib::Str(word));
  return attrs;
}

}  // namespace

// For rules whose HTML element stands as a block of its own. The span has to be set before the
// element is moved into the block, and it goes on the HTML element, not on the block around it.
Value html_block_wrapper(Value html, lib::SpanBits span) {
  html.set_span(span);
  lib::BlockElem block;
  block.body = lib::BlockBody(lib::BlockContents(lib::ContentValue{std::move(html)}));
  return lib::make_content(std::move(block));
}

// Builds no HTML element. The role travels as a style property for the role field of HtmlElem, so
// it reaches an element only through the styles around the content, and the content itself stays
// as it is.
Value html_style_role(Value content, std::string_view role) {
  lib::Property p;
  p.element = &lib::element_record<lib::HtmlElem>();
  p.field = lib::HtmlElem::kRoleField;
  p.value = lib::Rc<lib::PropertyValue>(
      lib::make_rc<lib::TypedProperty<lib::OptionalStr>>(lib::OptionalStr{lib::Str(role)}));
  return lib::content_styled(std::move(content), std::move(p));
}

// The p element is returned as it is, without the block wrapper that the divider or the indented
// bibliography part gets.
SourceResult<Value> html_show_rule_par(const Value& elem, EngineContext&, StyleChain) {
  return body_in<lib::ParElem>(pico_constant("p"), elem);
}

SourceResult<Value> html_show_rule_strong(const Value& elem, EngineContext&, StyleChain) {
  return body_in<lib::StrongElem>(pico_constant("strong"), elem);
}

SourceResult<Value> html_show_rule_emph(const Value& elem, EngineContext&, StyleChain) {
  return body_in<lib::EmphElem>(pico_constant("em"), elem);
}

SourceResult<Value> html_show_rule_sub(const Value& elem, EngineContext&, StyleChain) {
  return body_in<lib::SubElem>(pico_constant("sub"), elem);
}

SourceResult<Value> html_show_rule_super(const Value& elem, EngineContext&, StyleChain) {
  return body_in<lib::SuperElem>(pico_constant("sup"), elem);
}

// Strike has a tag of its own, while underline and overline below go through a span with CSS.
SourceResult<Value> html_show_rule_strike(const Value& elem, EngineContext&, StyleChain) {
  return body_in<lib::StrikeElem>(pico_constant("s"), elem);
}

SourceResult<Value> html_show_rule_highlight(const Value& elem, EngineContext&, StyleChain) {
  return body_in<lib::HighlightElem>(pico_constant("mark"), elem);
}

// Underline and overline set the same CSS property to different values. Nested decorations still
// both show, since each one sits on its own span.
SourceResult<Value> html_show_rule_underline(const Value& elem, EngineContext&, StyleChain) {
  return span_with(as<lib::UnderlineElem>(elem).body, "text-decoration", "underline");
}

SourceResult<Value> html_show_rule_overline(const Value& elem, EngineContext&, StyleChain) {
  return span_with(as<lib::OverlineElem>(elem).body, "text-decoration", "overline");
}

SourceResult<Value> html_show_rule_smallcaps(const Value& elem, EngineContext&, StyleChain styles) {
  // The mode comes from the element together with the style chain, which is why this rule needs
  // the styles that its neighbours ignore. In CSS, all-small-caps also turns capitals into small
  // capitals, while small-caps changes lowercase letters only.
  const auto& caps = as<lib::SmallcapsElem>(elem);
  bool all = lib::smallcaps_mode(caps, styles) == lib::Smallcaps::All;
  return span_with(caps.body, "font-variant-caps", all ? "all-small-caps" : "small-caps");
}

// Stays inline, so there is no block wrapper, unlike the indented part below.
SourceResult<Value> html_show_rule_csl_light(const Value& elem, EngineContext&, StyleChain) {
  return element_around(pico_constant("span"), as<lib::CslLightElem>(elem).body, std::nullopt,
                        class_attr("light"));
}

// A div is block-level, so it goes through the wrapper, which also gives it the span of the source
// element.
SourceResult<Value> html_show_rule_csl_indent(const Value& elem, EngineContext&, StyleChain) {
  return html_block_wrapper(element_around(pico_constant("div"), as<lib::CslIndentElem>(elem).body,
                                           std::nullopt, class_attr("indent")),
                            elem.span());
}

SourceResult<Value> html_show_rule_divider(const Value& elem, EngineContext&, StyleChain) {
  // An hr is a void element in HTML, so its body is left out altogether instead of being passed as
  // empty content.
  return html_block_wrapper(
      lib::pack_html_elem(pico_constant("hr"), std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt),
      elem.span());
}

// Rewrites the element as an ordinary link to a location, so that finding the anchor and the path
// stays in html_show_rule_link alone. The new link's own location is not set here, though
// location_href insists on one by the time the link is shown.
SourceResult<Value> html_show_rule_direct_link(const Value& elem, EngineContext&, StyleChain) {
  const auto& direct = as<lib::DirectLinkElem>(elem);
  lib::Destination dest;
  dest.kind = lib::Destination::Kind::Location;
  dest.location = direct.loc;
  lib::LinkElem link;
  link.dest.dest = std::move(dest);
  link.body = direct.body;
  Value out = lib::make_content(std::move(link));
  // Keeps the source position, so that warnings and errors of the link rule point at the original
  // element.
  out.set_span(elem.span());
  return out;
}

SourceResult<Value> html_show_rule_ref(const Value& elem, EngineContext& engine, StyleChain styles) {
  return lib::realize_reference(elem, elem.span(), engine, styles);
}

SourceResult<Value> html_show_rule_cell(const Value& elem, EngineContext&, StyleChain) {
  // The table rule has already put the cell into its th or td with the cell itself as the body, so
  // showing the cell must give only what is inside it. A tag added here would stand inside the
  // table cell a second time.
  return as<lib::TableCell>(elem).body.v;
}

// A line gives its body alone, with no element around it.
SourceResult<Value> html_show_rule_line(const Value& elem, EngineContext&, StyleChain) {
  return as<lib::RawLine>(elem).body.v;
}

// The marker leaves no trace in the HTML, so neither its element nor its styles are looked at.
SourceResult<Value> html_show_rule_footnote_marker(const Value&, EngineContext&, StyleChain) {
  return lib::empty_content();
}

}  // namespace orvel::html
