// References, quotes, titles and dividers: their looks come from the
// library's helpers and show styles; these rules only arrange the parts.
#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/pad.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/cite.h"
#include "orvel-library/model/divider.h"
#include "orvel-library/model/quote.h"
#include "orvel-library/model/reference.h"
#include "orvel-library/model/title.h"
#include "orvel-library/text/space.h"
#include "orvel-library/visualize/line.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

SourceResult<Value> paged_show_rule_ref(const Value& elem, EngineContext& engine,
                                        StyleChain styles) {
  return lib::realize_reference(elem, elem.span(), engine, styles);
}

// Marks around the body when `quotes` says so (auto: inline quotes only),
// with a hole inside each mark so that neither is left alone at a line's
// edge. A block quote is padded (by its show styles) with the attribution,
// when it has one, aligned at the end below the body; an inline quote shows
// only a label attribution, as a citation after the body.
SourceResult<Value> paged_show_rule_quote(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& quote = as<lib::QuoteElem>(elem);
  bool block = lib::field_get_or_style<&lib::QuoteElem::block>(quote, styles).value_or(false);
  lib::SmartBool quotes =
      lib::field_get_or_style<&lib::QuoteElem::quotes>(quote, styles).value_or(lib::SmartBool::auto_());
  Value body = quote.body.v;
  if (quotes.custom ? *quotes.custom : !block) {
    const Value& hole = lib::shared_weak_zero_spacing();
    body = lib::quote_body_with_marks(lib::content_sequence({hole, std::move(body), hole}), styles);
  }
  lib::OptionalAttribution attribution =
      *lib::field_get_or_style<&lib::QuoteElem::attribution>(quote, styles);
  if (!block) {
    if (!attribution.v || attribution.v->kind != lib::Attribution::Kind::Label) return body;
    lib::CiteElem cite;
    cite.key = lib::LabelKey{attribution.v->label};
    Value citation = lib::make_content(std::move(cite));
    citation.set_span(elem.span());
    return lib::content_sequence({std::move(body), lib::shared_space_content(), std::move(citation)});
  }
  if (attribution.v) {
    lib::AlignElem align;
    align.alignment = lib::Alignment::horizontal(lib::HorizontalAlignment::End);
    align.body = lib::ContentValue{lib::quote_attribution_line(*attribution.v, elem.span())};
    body = lib::join_content(std::move(body), lib::make_content(std::move(align)));
  }
  lib::PadElem pad;
  pad.body = lib::ContentValue{std::move(body)};
  Value padded = lib::make_content(std::move(pad));
  padded.set_span(elem.span());
  return block_of_content(std::move(padded));
}

SourceResult<Value> paged_show_rule_title(const Value& elem, EngineContext&, StyleChain styles) {
  auto body = lib::resolve_title_body(as<lib::TitleElem>(elem).body, styles);
  if (!body) return support::err(lib::hinted_error_at(elem.span(), std::move(body).error()));
  return block_of_content(std::move(*body));
}

SourceResult<Value> paged_show_rule_divider(const Value& elem, EngineContext&, StyleChain) {
  Value line = lib::make_content(lib::LineElem());
  line.set_span(elem.span());
  return block_of_content(std::move(line));
}

}  // namespace orvel::layout
