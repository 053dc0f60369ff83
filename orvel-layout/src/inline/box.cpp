// Inline boxes over the geometry blocks share.
#include "orvel-layout/inline/box.h"

#include <cmath>

#include "orvel-layout/flow/block.h"
#include "orvel-layout/flow/decoration.h"
#include "orvel-layout/inline/modifiers.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-utils/finite.h"

namespace orvel::layout {

using namespace library;

namespace {

using utils::finite_or_zero;

// The box's sizes in the terms of the inner-size rule: a fraction fills the
// region it is given (its share of the line), so it counts as 100%.
Smart<Rel> width_rule(const Sizing& width) {
  switch (width.kind) {
    case Sizing::Kind::Auto: return Smart<Rel>::auto_();
    case Sizing::Kind::Rel: return Smart<Rel>{width.rel};
    case Sizing::Kind::Fr: return Smart<Rel>{Rel{Length{}, Ratio{1.0}}};
  }
  // Reached only when kind holds none of the enumerators.
  return Smart<Rel>::auto_();
}
Sizing height_rule(const Smart<Rel>& height) {
  return height.custom ? Sizing::of_rel(*height.custom) : Sizing::auto_();
}

// Clips the frame and adds its fill and strokes. The clip comes first, while the frame holds only
// the contents, so the background is added after it.
void decorate(const BoxElem& elem, const StyleChain& styles, Frame& frame) {
  const FixedSides strokes = resolve_sides_stroke(
      field_get_or_style<&BoxElem::stroke>(elem, styles).value_or(SidesStroke{}), styles);
  const std::optional<Paint> fill = field_get_or_style<&BoxElem::fill>(elem, styles).value_or(std::nullopt);
  const bool clip = field_get_or_style<&BoxElem::clip>(elem, styles).value_or(false);
  const bool draws = fill || strokes.left || strokes.top || strokes.right || strokes.bottom;
  // Outset and radius only matter to the clip and the background, so a plain box leaves before
  // resolving them.
  if (!clip && !draws) return;
  const ResolvedSides outset =
      resolve_sides_rel(field_get_or_style<&BoxElem::outset>(elem, styles).value_or(SidesRel{}), styles);
  const ResolvedCorners radius =
      resolve_corners_rel(field_get_or_style<&BoxElem::radius>(elem, styles).value_or(CornersRel{}), styles);
  if (clip) clip_frame(frame, rounded_clip_curve(frame.size, radius, strokes, outset));
  if (draws) add_rect_background(frame, fill, strokes, outset, radius);
}

// Sets the baseline as a distance from the frame's top, first from the alignment, then moved by
// the shift. Without a custom alignment the baseline the body's layout left in the frame stays.
void place_baseline(const BoxElem& elem, const StyleChain& styles, Frame& frame) {
  const BaselinePos pos = field_get_or_style<&BoxElem::baseline>(elem, styles).value_or(BaselinePos{});
  const double h = frame.size.y;
  if (pos.at && pos.at->custom) {
    switch (*pos.at->custom) {
      case VerticalAlignment::Top: frame.baseline = 0; break;
      case VerticalAlignment::Horizon: frame.baseline = nan_to_zero(h / 2); break;
      case VerticalAlignment::Bottom: frame.baseline = h; break;
    }
  }
  if (pos.shift) {
    support::expect(!std::isnan(pos.shift->len.em), "float is NaN");
    const double shift = finite_or_zero(pos.shift->len.abs) +
                         finite_or_zero(resolve_em(pos.shift->len.em, styles)) +
                         finite_or_zero(pos.shift->ratio.v * h);
    // A positive shift raises the baseline, so the contents sit lower.
    if (shift != 0) frame.baseline = frame.baseline.value_or(h) - shift;
  }
}

}  // namespace

// Lays out the body in the space inside the inset, then builds outwards: fixed sizes, inset,
// decoration, label and baseline. Each step reads the frame the one before it left, so the order
// matters.
SourceResult<Frame> lay_out_inline_box(const Value& box, EngineContext& engine, const Locator& locator,
                                       const StyleChain& styles, Size region) {
  const auto& elem = static_cast<const BoxElem&>(*box.as_content().header);
  const Sizing width = field_get_or_style<&BoxElem::width>(elem, styles).value_or(Sizing::auto_());
  const Smart<Rel> height = field_get_or_style<&BoxElem::height>(elem, styles).value_or(Smart<Rel>::auto_());
  const ResolvedSides inset =
      resolve_sides_rel(field_get_or_style<&BoxElem::inset>(elem, styles).value_or(SidesRel{}), styles);
  const bool padded = !rel_sides_all_zero(inset);
  // Growing by 1 / (1 - r) has no finite answer once r reaches 1.
  if (padded && !inset_ratios_fit(inset))
    return support::err(error_at(box.as_content().span, "inset ratios must add up to less than 100%"));
  const LayoutRegion inner = resolve_box_inner_size(width_rule(width), height_rule(height), inset, styles, region);

  // A box without a body keeps this empty frame; its size then comes from the expanding axes and
  // the inset.
  Frame frame(Size{0, 0});
  const OptionalContent body = field_get_or_style<&BoxElem::body>(elem, styles).value_or(std::nullopt);
  if (body) {
    // The locator points at this link, so the link has to live until the body is laid out.
    LocatorLink link(locator);
    Locator below{utils::Hash128{}, &link};
    LW_TRY(frame, lay_out_single_frame(engine, *body, below, styles, inner));
  }
  // Set after the body's layout, which replaces the whole frame.
  frame.kind = FrameKind::Hard;
  // An expanding axis takes the inner size even where the body came out larger or smaller. This
  // has to precede the inset, which is added around the inner size.
  if (inner.expand.x) frame.size.x = inner.size.x;
  if (inner.expand.y) frame.size.y = inner.size.y;
  if (padded) grow_by_inset(frame, inset);
  // Runs on the padded frame, so the fill and strokes surround the inset as well as the body.
  decorate(elem, styles, frame);
  if (elem.label) group_frame_with_label(frame, *elem.label);
  // Comes last because Bottom, Horizon and a relative shift measure the full height, inset
  // included.
  place_baseline(elem, styles, frame);
  return frame;
}

SourceResult<Frame> lay_out_box_in_line(const Value& box, EngineContext& engine, const Locator& locator,
                                        const StyleChain& styles, Size region) {
  // Read from the original styles, before the link is cleared for the contents below.
  const LinkAndHide modifiers = link_and_hide_state_in(styles);
  Frame frame;
  if (modifiers.link) {
    // The link goes on the whole box once, not again on its content.
    Styles unlinked;
    unlinked.push_back(link_current_cleared());
    LW_TRY(frame, lay_out_inline_box(box, engine, locator, styles.chain(unlinked), region));
  } else {
    LW_TRY(frame, lay_out_inline_box(box, engine, locator, styles, region));
  }
  // Runs with or without a link, since the modifiers also carry the hidden state.
  apply_link_and_hide(frame, modifiers, std::nullopt);
  apply_text_shift(engine, frame, styles);
  return frame;
}

}  // namespace orvel::layout
