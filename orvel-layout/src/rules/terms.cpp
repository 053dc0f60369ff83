// Term lists: a padded stack of tagged items, each a term in strong
// emphasis, the separator as an artifact and the description, with a
// hanging indent that the items take back at their start.
#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/layout/pad.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/layout/stack.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/model/terms.h"
#include "orvel-library/pdf/artifact.h"
#include "orvel-library/pdf/marker_tag.h"
#include "orvel-library/text/text_dir.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

namespace {

using Variant = lib::PdfMarkerTagKind::Variant;

// The span is set by hand so that the tag points at the source of what it wraps.
Value tagged(Variant kind, Value body, lib::SpanBits span) {
  Value v = lib::pdf_marker_tag(lib::PdfMarkerTagKind::of(kind), std::move(body));
  v.set_span(span);
  return v;
}

Value term_label(const Value& term) {
  lib::StrongElem strong;
  strong.body = lib::ContentValue{term};
  return tagged(Variant::TermsItemLabel, lib::make_content(std::move(strong)), term.span());
}

// The separator between a term and its description, marked as no part of
// the text.
Value separator_artifact(const Value& separator) {
  // Read first and put on the artifact, so the wrapper keeps the separator's own source position.
  lib::SpanBits span = separator.span();
  Value v = lib::artifact_content(lib::ArtifactKind::Other, separator);
  v.set_span(span);
  return v;
}

}  // namespace

SourceResult<Value> paged_show_rule_terms(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& terms = as<lib::TermsElem>(elem);
  bool tight = lib::field_get_or_style<&lib::TermsElem::tight>(terms, styles).value_or(true);
  const lib::Length indent = *lib::field_get_or_style<&lib::TermsElem::indent>(terms, styles);
  const lib::Length hanging =
      *lib::field_get_or_style<&lib::TermsElem::hanging_indent>(terms, styles);
  const Value separator = lib::field_get_or_style<&lib::TermsElem::separator>(terms, styles)->v;
  lib::Smart<lib::Length> item_spacing =
      *lib::field_get_or_style<&lib::TermsElem::spacing>(terms, styles);
  // An explicit spacing wins whether the list is tight or not; with auto, a tight list uses the
  // paragraph leading and a wide one the paragraph spacing.
  lib::Length gutter = item_spacing.custom ? *item_spacing.custom
                       : tight        ? chain_get<&lib::ParElem::leading>(styles)
                                      : chain_get<&lib::ParElem::spacing>(styles);
  // Absolute and em parts are added apart, as an em has no fixed size here. With indent 1em and
  // hanging indent 2em the whole stack is padded by 3em, and each item then starts with -2em: the
  // term sits at 1em, further lines at 3em.
  lib::Length pad{indent.abs + hanging.abs, indent.em + hanging.em};

  std::optional<Value> unpad;
  // Without a hanging indent there is nothing to take back, so items get no leading space element.
  if (!hanging.is_zero()) {
    lib::HElem h;
    h.amount = lib::Spacing::of_rel(rel_of(-hanging.abs, -hanging.em));
    unpad = lib::make_content(std::move(h));
    unpad->set_span(elem.span());
  }

  lib::StackElem stack;
  stack.spacing = lib::OptionalSpacing(lib::Spacing::of_rel(lib::Rel{gutter, {}}));
  for (const Value& child : terms.children.items) {
    // Children that are not term items are skipped, which also makes the unchecked cast below
    // valid.
    if (child.as_content().elem != &lib::element_record<lib::TermItem>()) continue;
    const auto& item = as<lib::TermItem>(child);
    lib::EcoVec<Value> parts;
    // Copied, not moved, because each following item needs it too.
    if (unpad) parts.push_back(*unpad);
    parts.push_back(term_label(item.term.v));
    parts.push_back(separator_artifact(separator));
    parts.push_back(item.description.v);
    // In a wide list every item ends with a paragraph break, the last one included.
    if (!tight) parts.push_back(lib::shared_parbreak_content());
    Value seq = lib::content_sequence(std::move(parts));
    // A span the sequence already has is kept; only a detached one is replaced by the item's.
    if (seq.span() == lib::kDetachedSpan) seq.set_span(child.span());
    stack.children.push_back(
        lib::StackEntry{std::nullopt, lib::ContentValue{tagged(Variant::TermsItemBody, std::move(seq), child.span())}});
  }
  Value stacked = lib::make_content(std::move(stack));
  stacked.set_span(elem.span());

  // The padding goes only on the side where lines start, so it follows the text direction: left
  // for left-to-right text, right for right-to-left.
  lib::SidesRel sides = start_side_only(lib::text_dir_in(styles), lib::Rel{pad, {}});
  lib::PadElem padded;
  // Sides left unset become an explicit zero.
  auto fixed = [](const lib::OptRel& s) { return s.v.value_or(lib::Rel{}); };
  padded.left = fixed(sides.left);
  padded.top = fixed(sides.top);
  padded.right = fixed(sides.right);
  padded.bottom = fixed(sides.bottom);
  padded.body = lib::ContentValue{std::move(stacked)};
  Value result = lib::make_content(std::move(padded));
  result.set_span(elem.span());
  // Paragraphs read the flag to start an item's description unindented.
  result = lib::style_content(std::move(result),
                              lib::Styles{lib::Style(lib::within_terms_property(true))});

  // Only a tight list is tied to what comes before it; a wide one is returned without spacing in
  // front.
  if (!tight) return result;
  // Tight: the list's own spacing, else the leading, as between the items.
  Value spacing = attached_spacing(gutter);
  spacing.set_span(elem.span());
  return lib::join_content(std::move(spacing), std::move(result));
}

}  // namespace orvel::layout
