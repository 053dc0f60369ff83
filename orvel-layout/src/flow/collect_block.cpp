/*
 * Turns a block element into flow children, and lays out directly a flow that holds nothing but
 * one unbreakable block. The collecting path appends spacing, the block's child and spacing again
 * to the children list, with the child's data held in the flow's arena. The direct path returns
 * nullopt whenever a precondition fails, so the caller falls back to collecting and composing;
 * when it does run, it derives the block's locator through the same keys.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "flow/flow.h"
#include "orvel-library/layout/block.h"

namespace orvel::layout {

using library::BlockElem;
using library::Spacing;

bool is_block(const library::ContentStylePair& pair) {
  return pair.content->as_content().elem == &library::element_record<BlockElem>();
}

void collect_block(FlowArena& arena, library::SplitLocator& split,
                   std::vector<FlowChild>& children, const library::ContentStylePair& pair,
                   bool alone) {
  const auto& elem = static_cast<const BlockElem&>(*pair.content->as_content().header);
  const StyleChain& styles = pair.styles;
  Locator locator = library::locator_next_key(split, span_key(pair.content->as_content().span));
  FixedAlign2 align = flow_alignment_in(styles);
  bool sticky = library::field_get_or_style<&BlockElem::sticky>(elem, styles).value_or(false);
  bool breakable = library::field_get_or_style<&BlockElem::breakable>(elem, styles).value_or(true);
  library::Sizing height = library::field_get_or_style<&BlockElem::height>(elem, styles)
                               .value_or(library::Sizing::auto_());
  std::optional<double> fr;
  if (height.kind == library::Sizing::Kind::Fr) fr = height.fr.v;

  // The paragraph spacing is read once, and only when a side is auto.
  std::optional<double> par_spacing;
  auto spacing = [&](std::optional<library::Smart<Spacing>> side) {
    // A side that is not set counts as auto and takes the paragraph spacing at the paragraph's
    // weakness, so such a block is spaced like a paragraph.
    if (!side || side->is_auto()) {
      if (!par_spacing) par_spacing = par_spacing_in(styles);
      push_rel_spacing(children, kWeakPar, 0, *par_spacing);
    } else {
      bool fraction = side->custom->kind == Spacing::Kind::Fr;
      push_spacing_child(children, *side->custom, fraction ? kWeakBlockFr : kWeakBlockRel, styles);
    }
  };
  spacing(library::field_get_or_style<&BlockElem::above>(elem, styles));
  // This reference must be filled in before the spacing below is pushed, since that push may
  // reallocate the vector and leave it dangling.
  FlowChild& child = children.emplace_back();
  // A fractional height rules out the breakable child: a breakable block of height 1fr becomes a
  // SingleBlockChild with fr = 1, while one of auto height leaves fr empty and may break.
  if (breakable && !fr) {
    auto* b = arena.make<BreakableBlockChild>();
    b->locator = locator;
    b->styles = styles;
    b->elem = pair.content;
    b->align = align;
    b->sticky = sticky;
    b->alone = alone;
    child.kind = FlowChild::Kind::BreakableBlock;
    child.breakable = b;
  } else {
    auto* s = arena.make<SingleBlockChild>();
    s->fr = fr;
    s->locator = locator;
    s->elem = pair.content;
    s->styles = styles;
    s->align = align;
    s->sticky = sticky;
    s->alone = alone;
    child.kind = FlowChild::Kind::SingleBlock;
    child.single = s;
  }
  spacing(library::field_get_or_style<&BlockElem::below>(elem, styles));
}

std::optional<SourceResult<FrameList>> lay_out_lone_block_flow(
    EngineContext& engine, std::span<const library::ContentStylePair> pairs,
    library::SplitLocator& locator, const Regions& regions, size_t columns, FlowMode mode) {
  // A second pair, even a tag beside the block, sends the flow the general way.
  if (mode != FlowMode::Block || pairs.size() != 1 || !is_block(pairs[0])) return std::nullopt;
  if (!regions.backlog.empty() || regions.last) return std::nullopt;
  // Several columns matter only at a finite width: configure falls back to one column when the
  // width is infinite, so columns = 2 still passes there.
  if (columns > 1 && std::isfinite(regions.size.x)) return std::nullopt;
  const library::ContentStylePair& pair = pairs[0];
  const auto& elem = static_cast<const BlockElem&>(*pair.content->as_content().header);
  // Together with the height check below, this admits the blocks for which collect_block would
  // make a SingleBlockChild without fr.
  if (library::field_get_or_style<&BlockElem::breakable>(elem, pair.styles).value_or(true))
    return std::nullopt;
  if (library::field_get_or_style<&BlockElem::height>(elem, pair.styles)
          .value_or(library::Sizing::auto_())
          .kind == library::Sizing::Kind::Fr)
    return std::nullopt;

  // The locations the collected flow would give the block.
  library::SplitLocator split(library::locator_next_key(locator, empty_key()));
  SingleBlockChild child;
  child.locator = library::locator_next_key(split, span_key(pair.content->as_content().span));
  child.elem = pair.content;
  child.styles = pair.styles;
  child.alone = true;
  const FixedAlign2 align = flow_alignment_in(pair.styles);

  auto laid = lay_out_lone_block_child(
      child, engine, LayoutRegion{{regions.size.x, regions.full}, regions.expand});
  if (!laid) return SourceResult<FrameList>(support::err(std::move(laid.error())));
  Frame& frame = *laid;

  // Placed as the distributor places a column's one frame: the spacing the
  // block asks for above and below is weak, so a lone block keeps none. Its
  // sums start from 0 as the distributor's running ones do, which turns a
  // −0 into 0.
  const double used = library::nan_to_zero(0.0 + frame.size.y);
  const double width = std::max(0.0, frame.size.x);
  const double region_height = library::nan_to_zero(regions.size.y);
  // An expanding axis takes the region's extent; otherwise the frame shrinks to the block, capped
  // at the region, so a block 120 high in a region 100 high gives 100.
  Size size{regions.expand.x ? regions.size.x : std::min(width, regions.size.x),
            regions.expand.y ? region_height : std::min(used, region_height)};
  support::expect(library::size_is_finite(size), "a flow's frame has a finite size");
  Frame out(size);
  const double y = 0;
  const double x = align_offset(align.x, size.x - frame.size.x);
  // For a block 30 high, free is 70 in an expanding region 100 high and 0 without expansion; a
  // block 120 high makes it −20.
  const double free = library::nan_to_zero(size.y - used);
  const double at = library::nan_to_zero(y + align_offset(align.y, free));
  // The baseline moves by the same offset as the frame, and is read before the frame is moved
  // away.
  if (frame.baseline) out.baseline = library::nan_to_zero(*frame.baseline + at);
  library::push_child_frame(out, {x, at}, std::move(frame));
  FrameList frames;
  frames.push_back(std::move(out));
  return SourceResult<FrameList>(std::move(frames));
}

}  // namespace orvel::layout
