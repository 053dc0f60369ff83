// Figures and captions: the body and the caption stacked with the figure's
// gap between them, in an unbreakable block that floats when placed.
#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/model/figure.h"
#include "orvel-library/model/par.h"
#include "rule_support.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

namespace {

// Weak, so the gap vanishes where the figure breaks between body and caption.
Value gap_of(lib::Length amount, lib::SpanBits span) {
  lib::VElem v;
  v.amount = lib::Spacing::of_rel(lib::Rel{amount, {}});
  v.weak = true;
  Value gap = lib::make_content(std::move(v));
  // The gap has no source text of its own, so it borrows the figure's span.
  gap.set_span(span);
  return gap;
}

lib::CaptionPosition caption_position(const Value& caption, const StyleChain& styles) {
  const auto& c = as<lib::FigureCaption>(caption);
  // The position is read from the caption's own fields first and then from the styles in force at
  // the figure, because the order of the parts must be known before the caption itself is shown.
  return *lib::field_get_or_style<&lib::FigureCaption::position>(c, styles);
}

}  // namespace

// Works in two stages: the parts are first put into one block, and that block is then either
// returned in the flow or wrapped in a floating place element. Errors can only come from the
// second stage.
SourceResult<Value> paged_show_rule_figure(const Value& elem, EngineContext&, StyleChain styles) {
  const auto& fig = as<lib::FigureElem>(elem);
  lib::EcoVec<Value> parts;
  lib::FigureCaptionSlot caption = *lib::field_get_or_style<&lib::FigureElem::caption>(fig, styles);
  if (caption.caption) {
    const Value& c = caption.caption->v;
    // The gap is read and made only when there is a caption, so a figure without one gets no stray
    // spacing next to its body.
    Value gap = gap_of(*lib::field_get_or_style<&lib::FigureElem::gap>(fig, styles), elem.span());
    if (caption_position(c, styles) == lib::CaptionPosition::Top) {
      parts.push_back(c);
      parts.push_back(std::move(gap));
      parts.push_back(fig.body.v);
    } else {
      parts.push_back(fig.body.v);
      parts.push_back(std::move(gap));
      parts.push_back(c);
    }
  } else {
    parts.push_back(fig.body.v);
  }
  // The sequence ends in a paragraph break with or without a caption, so that trailing inline
  // content in the block is closed off as a paragraph.
  Value parbreak = lib::shared_parbreak_content();
  parbreak.set_span(elem.span());
  parts.push_back(std::move(parbreak));
  lib::BlockElem block;
  block.body = lib::BlockBody(lib::BlockContents(lib::ContentValue{lib::content_sequence(std::move(parts))}));
  Value realized = lib::make_content(std::move(block));
  realized.set_span(elem.span());

  lib::FigurePlacement placement = *lib::field_get_or_style<&lib::FigureElem::placement>(fig, styles);
  lib::PlaceScope scope = *lib::field_get_or_style<&lib::FigureElem::scope_>(fig, styles);
  if (placement.kind == lib::FigurePlacement::Kind::None) {
    // Parent scope has a meaning only for a float, so a figure that stays in the flow is refused
    // with a hint instead of having its scope silently dropped.
    if (scope == lib::PlaceScope::Parent)
      return support::err(lib::hinted_error_at(
          elem.span(),
          lib::hinted(lib::Str("parent-scoped placement is only available for floating figures"),
                      lib::Str("you can enable floating placement with `figure(placement: auto, ..)`"))));
    return realized;
  }
  lib::PlaceElem place;
  // Auto leaves the alignment to the placement. A fixed choice gives only the vertical side, so it
  // is paired with a centered horizontal one: a figure placed at the top becomes center and top.
  place.alignment = placement.kind == lib::FigurePlacement::Kind::Auto
                        ? lib::SmartAlignment::auto_()
                        : lib::SmartAlignment::of(
                              lib::Alignment::both(lib::HorizontalAlignment::Center, placement.align));
  place.float_ = true;
  place.scope_ = scope;
  // The finished block, span included, becomes the float's body, so the float and the in-flow form
  // show the same content.
  place.body = lib::ContentValue{std::move(realized)};
  return lib::make_content(std::move(place));
}

SourceResult<Value> paged_show_rule_caption(const Value& elem, EngineContext& engine,
                                            StyleChain styles) {
  // The body is realized here with the caption's own styles; an error from it ends the rule before
  // any block is made.
  LW_TRY(Value body, lib::caption_realize_body(elem, engine, styles, elem.span()));
  return block_of_content(std::move(body));
}

}  // namespace orvel::layout
