/*
 * Resolves a reference to a label into a citation, another marker of a footnote, or a link made of
 * a supplement and a number. RefElem::derive_fields stores the citation and the element found on
 * the reference, while realize_reference repeats the lookups and chooses the output by form,
 * bibliography and element kind. Element and page references differ in where the counter,
 * numbering and supplement come from, and both end in reference_link_content. Lookups are recorded
 * with the engine along the way; PageSupplementIntrospection uses such a record to warn when a
 * page's supplement kept changing between runs.
 */
#include "orvel-library/model/reference.h"

#include "orvel-library/bib/bibliography_elem.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/location_records.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/introspection/query_record.h"
#include "orvel-library/model/counter_display.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/link.h"
#include "orvel-library/model/plain_text.h"

namespace orvel::library {

template const ElementRecord& element_record<RefElem>();

HintedResult<RefForm> Cast<RefForm>::cast(Value v) {
  if (v.is(ValueKind::Str)) {
    if (v.as_str().view() == "normal") return RefForm::Normal;
    if (v.as_str().view() == "page") return RefForm::Page;
  }
  // Reached by a string that is neither of the two names as well as by a value of another kind.
  // The comparison is exact, so "Page" is refused.
  return support::err(cast_mismatch_error(describe(), v));
}

CastInfo Cast<RefForm>::describe() {
  return CastInfo::value(Value::str(Str("normal")), "Produces a textual reference to a label.") +
         CastInfo::value(Value::str(Str("page")), "Produces a page reference to a label.");
}

namespace {

// The cast is unchecked: v must hold a reference element. The result points into v's content, so
// it must not be used after v is changed or gone.
const RefElem& ref_of(const Value& v) { return static_cast<const RefElem&>(*v.as_content().header); }

// A page without a supplement may be recorded with none.
Value supplement_or_empty(const Value* supplement) {
  // A null pointer and a value that is not content both become empty content, so callers always
  // have content to join or hash.
  return supplement && supplement->is(ValueKind::Content) ? *supplement : empty_content();
}

DiagList ref_error(SpanBits span, Str message) { return error_at(span, std::move(message)); }

// A second marker of the referenced footnote, numbered like it.
Value footnote_referring_to(const Value& footnote, uint64_t label, SpanBits span) {
  const auto& note = static_cast<const FootnoteElem&>(*footnote.as_content().header);
  FootnoteElem marker;
  // The new footnote carries the label in its body where a note of its own would have content;
  // that is what ties it to the note already there.
  marker.body.label = label;
  marker.numbering = note.numbering;
  Value out = make_content(std::move(marker));
  out.set_span(span);
  return out;
}

SourceResult<Value> referenceable_content(const Value& ref, SpanBits span, EngineContext& engine,
                                          const StyleChain& styles, const Value& element) {
  const ContentRef e = element.as_content();
  // Not checked for null here: realize_reference calls this function only after it has found the
  // capability on the element's kind.
  const ReferenceableOps* ops = e.elem->capability<ReferenceableOps>();
  std::optional<Numbering> numbering = ops->numbering(e);
  if (!numbering) {
    std::string name(e.elem->name);
    // Equations are reached through the math module, so the hint has to say `#set
    // math.equation(numbering: "1.")`; other kinds use their plain name.
    std::string set_name = name == "equation" ? "math.equation" : name;
    return support::err(hinted_error_at(
        span, hinted(Str("cannot reference " + name + " without numbering"),
                     Str("you can enable " + name + " numbering with `#set " + set_name +
                         "(numbering: \"1.\")`"))));
  }
  return reference_link_content(ref, span, engine, styles, ops->counter(e), *numbering,
                                ops->supplement(e), element);
}

SourceResult<Value> page_reference(const Value& ref, SpanBits span, EngineContext& engine,
                                   const StyleChain& styles, const Value& element) {
  // The element must already have a location, since the optional is dereferenced without a test.
  Location location = *element.as_content().header->location;
  // A null result means that the page at this location has no numbering, and then there is no page
  // number to show.
  const Numbering* numbering = push_introspection_record(engine, location, span);
  if (!numbering)
    return support::err(hinted_error_at(
        span, hinted(Str("cannot reference without page numbering"),
                     Str("you can enable page numbering with `#set page(numbering: \"1\")`"))));
  Numbering shown = *numbering;
  Value supplement = page_supplement_tracked(location, engine);
  // The record keeps the location and the span of the reference, which is what diagnose needs to
  // repeat the supplement lookup on each run and to place its warning.
  sink_push_record_tracked(engine,
                           RecordRef(make_rc<PageSupplementIntrospection>(location, span)));
  // The number comes from the page counter and not from the element, so the target needs neither
  // numbering nor the referenceable capability of its own.
  return reference_link_content(ref, span, engine, styles, Counter(CounterKey::page()), shown,
                                supplement, element);
}

}  // namespace

Value ref_to_citation(const RefElem& ref, const StyleChain& styles) {
  SmartSupplement supplement = *field_get_or_style<&RefElem::supplement>(ref, styles);
  CiteElem cite;
  cite.key = ref.target;
  // Only content is passed on to the citation. Other values of the field, such as auto or none,
  // leave the citation without a supplement.
  cite.supplement = supplement.v.is(ValueKind::Content)
                        ? OptionalContent(ContentValue{supplement.v})
                        : OptionalContent();
  return make_content(std::move(cite));
}

bool label_in_bibliography(EngineContext& engine, uint64_t label, SpanBits span) {
  ContentMatches found = query_recorded(
      engine, Selector::elem(&element_record<BibliographyElem>()), span);
  // The first bibliography that holds the key decides, and with no bibliography in the document
  // the loop is skipped and the answer is false.
  for (const Value& bibliography : found)
    if (bibliography_contains_key(bibliography, label)) return true;
  return false;
}

SourceResult<void> RefElem::derive_fields(Value& elem, EngineContext& engine,
                                          const StyleChain& styles) {
  const RefElem& ref = ref_of(elem);
  // Built whether or not the label is in a bibliography, so the citation field is always filled.
  Value citation = ref_to_citation(ref, styles);
  std::optional<Value> element;
  SpanBits span = elem.span();
  // A key of the bibliography is not looked up in the document, and the element field stays empty.
  // A failed document lookup is not an error at this point either; realize_reference reports it
  // when the reference is shown.
  if (!label_in_bibliography(engine, ref.target.label, span)) {
    auto found = query_label_recorded(engine, ref.target.label, span);
    if (found) element = std::move(*found);
  }
  // This may give elem a copy of its own, after which ref could point at the old content. What is
  // needed from ref has therefore been read above.
  auto& out = static_cast<RefElem&>(*make_content_unique(elem));
  // The cached hash was made from the old fields and would be stale once citation and element are
  // set.
  out.ContentHeader::hash.clear();
  out.citation = OptionalContent(ContentValue{std::move(citation)});
  out.element = element ? OptionalContent(ContentValue{std::move(*element)}) : OptionalContent();
  return {};
}

SourceResult<Value> realize_reference(const Value& ref_value, SpanBits span, EngineContext& engine,
                                      const StyleChain& styles) {
  const RefElem& ref = ref_of(ref_value);
  uint64_t label = ref.target.label;
  // A failed lookup is kept and not reported yet, because a label that exists only in a
  // bibliography is expected to fail here.
  auto found = query_label_recorded(engine, label, span);
  RefForm form = field_get_or_style<&RefElem::form>(ref, styles).value_or(RefForm::Normal);
  // The page form is settled before the bibliography is asked: it needs an element in the
  // document, and a label that also occurs as a bibliography key still gives a page reference.
  if (form == RefForm::Page) {
    if (!found) return support::err(ref_error(span, std::move(found).error()));
    return page_reference(ref_value, span, engine, styles, *found);
  }
  if (label_in_bibliography(engine, label, span)) {
    // The label names both an element and a bibliography entry, and neither is preferred. The hint
    // names the kind of the element to help find it.
    if (found) {
      std::string name(found->as_content().elem->name);
      return support::err(hinted_error_at(
          span, hinted(Str("label `" + repr_label(label) +
                           "` occurs both in the document and a bibliography"),
                       Str("change either the " + name +
                           "'s label or the bibliography key to resolve the ambiguity"))));
    }
    // The citation is made detached: it takes the reference's span.
    Value citation = ref_to_citation(ref, styles);
    citation.set_span(span);
    return citation;
  }
  // With the bibliography ruled out, the failed lookup is now the reason the reference cannot be
  // shown.
  if (!found) return support::err(ref_error(span, std::move(found).error()));
  const Value& element = *found;
  const ElementRecord& kind = *element.as_content().elem;
  // Asked before the capability, so a footnote always gives a further marker and not a link with a
  // supplement.
  if (&kind == &element_record<FootnoteElem>()) return footnote_referring_to(element, label, span);
  if (kind.capability<ReferenceableOps>())
    return referenceable_content(ref_value, span, engine, styles, element);
  // Only errors remain. A kind that can be the body of a figure gets the advice to wrap it,
  // because the figure can then be referenced in its place.
  std::string name(kind.name);
  if (kind.has(Capability::FigureBodyKind))
    return support::err(
        ref_error(span, Str("cannot reference " + name + " directly, try putting it into a figure")));
  return support::err(ref_error(span, Str("cannot reference " + name)));
}

SourceResult<Value> reference_link_content(const Value& ref_value, SpanBits span,
                                           EngineContext& engine, const StyleChain& styles,
                                           const Counter& counter, const Numbering& numbering,
                                           const Value& supplement, const Value& element) {
  const RefElem& ref = ref_of(ref_value);
  Location location = *element.as_content().header->location;
  // A pattern is shown trimmed: "1." refers to a heading as "1".
  Numbering shown = numbering;
  // A numbering that is not a pattern has nothing to trim and is used unchanged.
  if (numbering.is_pattern()) {
    NumberingPattern trimmed = numbering.as_pattern();
    trimmed.trimmed = true;
    shown = Numbering::pattern(std::move(trimmed));
  }
  // The counter is read at the target's location, not at the reference, so the number is the one
  // the element itself has.
  LW_TRY(Value numbers, counter_display_at(counter, engine, location, styles, shown, span));
  SmartSupplement given = *field_get_or_style<&RefElem::supplement>(ref, styles);
  Value chosen;
  // Auto takes the supplement handed in by the caller, from the element or from its page. None
  // means no supplement. Anything else given on the reference or by a style is resolved with the
  // target element at hand.
  if (given.v.is(ValueKind::Auto)) {
    chosen = supplement;
  } else if (given.v.is(ValueKind::None)) {
    chosen = empty_content();
  } else {
    CallContext context{std::nullopt, styles};
    LW_TRY(chosen, supplement_resolve(given.v, engine, context, element));
  }
  // The alternative text is gathered before chosen and numbers are moved into the body. A
  // supplement "Section" and the number "2.1" give "Section 2.1", with an ordinary space.
  std::string alt;
  content_plain_text(chosen, alt);
  alt += ' ';
  content_plain_text(numbers, alt);
  Value body;
  // An empty sequence stands for no supplement. The number is then used alone, since joining would
  // put a stray no-break space in front of it. Otherwise that space keeps supplement and number on
  // one line.
  if (is_sequence(chosen) && static_cast<const SequenceElem&>(*chosen.as_content().header)
                                 .children.items.empty()) {
    body = std::move(numbers);
  } else {
    body = join_content(join_content(std::move(chosen), text_element_content(Str("\u00a0"))),
                        std::move(numbers));
  }
  // A span that the body already has is kept; only detached content takes the span of the
  // reference.
  if (body.span() == kDetachedSpan) body.set_span(span);
  return direct_link_content(location, std::move(body), alt, span);
}

Value page_supplement_tracked(Location location, EngineContext& engine) {
  // Missing supplements are normalized by the same helper as in diagnose, so what was shown and
  // what is compared there agree.
  return supplement_or_empty(
      introspector_page_supplement_tracked(engine_introspector(engine), location));
}

std::optional<Diagnostic> PageSupplementIntrospection::diagnose(
    const DiagnoseInputs&, const IntrospectionHistory& history) const {
  std::array<Value, kHistoryRuns> answers;
  for (size_t i = 0; i < kHistoryRuns; ++i) {
    answers[i] = supplement_or_empty(history.runs[i]->page_supplement(location_));
  }
  // Only the last two runs decide, so kHistoryRuns must be at least 6. Supplements A, B, B, B, B,
  // B give no warning, as the early change has settled; A, B, A, B, A, B do, because runs 4 and 5
  // differ.
  if (hash_optional_content(answers[4]) == hash_optional_content(answers[5])) return std::nullopt;
  ElementNamed element = name_element_at(*history.runs[5], location_);
  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = span_;
  d.message = Str("supplement of the page on which the " + element.name +
                  " is located did not stabilize");
  // The hint that points to the element is added only when the element has a real place in the
  // source.
  if (element.span && *element.span != kDetachedSpan)
    d.hints.push_back(DiagnosticHint{*element.span, 0, Str(element.name + " was created here")});
  std::string list = "the following supplements were observed:";
  for (size_t i = 0; i < kHistoryRuns; ++i)
    list += "\n- " + history_label(i) + ": `" + repr_string(answers[i]) + "`";
  d.hints.push_back(DiagnosticHint{kDetachedSpan, 0, Str(list)});
  return d;
}

}  // namespace orvel::library
