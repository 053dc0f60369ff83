// Footnotes: the superscript marker in the text, and the entry line at the
// page foot.
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/pdf/marker_tag.h"
#include "orvel-library/text/script.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

namespace {

Value label_tag(Value body, lib::SpanBits span) {
  Value v = lib::pdf_marker_tag(lib::PdfMarkerTagKind::of(lib::PdfMarkerTagKind::Variant::Label),
                                std::move(body));
  // The tag is a new element without a source position, so it takes the span of what it labels.
  v.set_span(span);
  return v;
}

Value h_of(lib::Rel amount, std::optional<bool> weak) {
  lib::HElem h;
  h.amount = lib::Spacing::of_rel(amount);
  // An empty optional leaves the field unset, which differs from false: styles and the default can
  // still decide it.
  h.weak = weak;
  return lib::make_content(std::move(h));
}

}  // namespace

SourceResult<Value> paged_show_rule_footnote(const Value& elem, EngineContext& engine,
                                             StyleChain styles) {
  // The marker is worked out first, then raised and tagged as a label, so the tag encloses the
  // superscript and not the other way round.
  LW_TRY(Value marker, lib::footnote_marker_content(elem, engine, styles));
  lib::SuperElem sup;
  sup.body = lib::ContentValue{std::move(marker)};
  Value raised = lib::make_content(std::move(sup));
  raised.set_span(elem.span());
  // The hole keeps the marker on the line of the word before it.
  return lib::join_content(lib::shared_weak_zero_spacing(),
                           label_tag(std::move(raised), elem.span()));
}

SourceResult<Value> paged_show_rule_footnote_entry(const Value& elem, EngineContext& engine,
                                                   StyleChain styles) {
  const auto& entry = as<lib::FootnoteEntry>(elem);
  LW_TRY(lib::FootnoteEntryParts parts,
         lib::footnote_entry_parts(elem, elem.span(), engine, styles));
  // Without a setting the entry is indented by 1em.
  lib::Length indent =
      lib::field_get_or_style<&lib::FootnoteEntry::indent>(entry, styles).value_or(lib::Length{0, 1});
  // Read before the call below moves the prefix away. As arguments are evaluated in no fixed
  // order, asking for the span inside that call could find an emptied value.
  lib::SpanBits number_span = parts.prefix.span();
  // The order is the order on the line: indent, tagged number, a weak gap of 0.05em, then the
  // note's text.
  return lib::content_sequence(lib::EcoVec<Value>{
      h_of(lib::Rel{indent, {}}, std::nullopt), label_tag(std::move(parts.prefix), number_span),
      h_of(rel_of(0, 0.05), true), std::move(parts.body)});
}

}  // namespace orvel::layout
