// Footnotes as endnotes: a raised number in the text, and one list of the
// document's notes where its footnote container stands, each item linking
// back to its mark.
#include <utility>
#include <vector>

#include "orvel-html/html_rules.h"
#include "orvel-layout/introspect/document_introspection.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/query_record.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/document.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/footnote_container.h"
#include "orvel-library/text/script.h"
#include "orvel-html/css.h"
#include "rule_helpers.h"
#include "support/expect.h"

namespace orvel::html {

namespace lib = library;
using utils::pico_constant;

namespace {

// Content that already points at a place in the source keeps that span; only content with none
// takes the fallback.
Value spanned_if_detached(Value content, lib::SpanBits span) {
  if (content.span() == lib::kDetachedSpan) content.set_span(span);
  return content;
}

// The footnotes of the document holding `location`, asked so that both
// questions leave their records. The introspector names a document by its
// path, so the notes of a bundle's document are those within the document
// element of that path; outside every document they are all the notes.
lib::ContentMatches listed_footnotes(lib::Location location, lib::SpanBits span,
                                     EngineContext& engine) {
  std::optional<lib::Str> document =
      lib::introspector_document_of_location_tracked(lib::engine_introspector(engine), location);
  // The record is pushed even when no document was found, because that answer also decides which
  // notes are listed. The record for the notes themselves is left by `query_recorded` below.
  lib::sink_push_record_tracked(
      engine, lib::RecordRef(lib::make_rc<layout::DocumentIntrospection>(location, span)));
  lib::Selector notes = lib::Selector::elem(&lib::element_record<lib::FootnoteElem>());
  if (document) {
    std::vector<lib::FieldFilter> path;
    // The filter compares the document element's `path` field with the path just found. For a
    // document at "a.html", only footnotes inside a document element whose path is "a.html"
    // remain.
    path.push_back(lib::FieldFilter{lib::field_index<lib::DocumentElem>("path"),
                                    lib::Value::str(std::move(*document))});
    notes = lib::Selector::within(
        std::move(notes),
        lib::Selector::elem(&lib::element_record<lib::DocumentElem>(), std::move(path)));
  }
  return lib::query_recorded(engine, notes, span);
}

}  // namespace

// The result is a sequence of three: weak zero spacing, the raised number, and a `FootnoteMarker`.
// The last two are tied to the footnote's place in the source.
SourceResult<Value> html_show_rule_footnote(const Value& elem, EngineContext& engine,
                                            StyleChain styles) {
  LW_TRY(Value marker, lib::footnote_marker_content(elem, engine, styles));
  lib::SuperElem sup;
  sup.body = lib::ContentValue{std::move(marker)};
  // The role goes on the superscript as a whole, and the span is filled in afterwards so that a
  // span already present survives.
  Value raised = spanned_if_detached(html_style_role(lib::make_content(std::move(sup)), "doc-noteref"),
                                     elem.span());
  Value mark = lib::make_content(lib::FootnoteMarker());
  mark.set_span(elem.span());
  return lib::content_sequence(
      lib::EcoVec<Value>{lib::shared_weak_zero_spacing(), std::move(raised), std::move(mark)});
}

// The notes are found from the container's own location, then turned into items one at a time. It
// builds only the list; the number and text of each note come from the footnote entry rule.
SourceResult<Value> html_show_rule_footnote_container(const Value& elem, EngineContext& engine,
                                                      StyleChain) {
  const auto& location = elem.as_content().header->location;
  support::expect(location.has_value(), "a shown footnote container has a location");
  // The walk remembers its position between calls, and `next_endnote_item` skips footnotes that
  // only refer to another. Three footnotes of which the second repeats the first therefore give
  // two items.
  EndnoteItems walk{listed_footnotes(*location, elem.span(), engine)};
  lib::EcoVec<Value> items;
  while (std::optional<Value> item = next_endnote_item(walk)) items.push_back(std::move(*item));
  // With nothing to list there is no `section` at all, also when the query did find footnotes but
  // all of them were references.
  if (items.empty()) return lib::empty_content();
  lib::Properties css;
  // Each entry starts with its own marker, so the numbers an `ol` would add are turned off to
  // avoid showing two.
  css_set_static(css, "list-style-type", "none");
  Value list = html_elem_with(pico_constant("ol"), std::nullopt, html_children_body(std::move(items)),
                              std::move(css));
  lib::HtmlAttrs attrs;
  attrs.push(pico_constant("role"), lib::Str("doc-endnotes"));
  return html_block_wrapper(html_elem_with(pico_constant("section"), std::move(attrs), std::move(list)),
                            elem.span());
}

// The marker and the note's text are computed together, and an error in either returns here. They
// are joined without a space between them in this code.
SourceResult<Value> html_show_rule_footnote_entry(const Value& elem, EngineContext& engine,
                                                  StyleChain styles) {
  LW_TRY(lib::FootnoteEntryParts parts, lib::footnote_entry_parts(elem, elem.span(), engine, styles));
  // The role marks the number in front of the note as the way back to its mark in the text.
  Value marker = spanned_if_detached(html_style_role(std::move(parts.prefix), "doc-backlink"),
                                     elem.span());
  return lib::join_content(std::move(marker), std::move(parts.body));
}

}  // namespace orvel::html
