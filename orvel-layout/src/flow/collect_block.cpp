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
    if (!side || side->is_auto()) {
      if (!par_spacing) par_spacing = par_spacing_in(styles);
      push_rel_spacing(children, kWeakPar, 0, *par_spacing);
    } else {
      bool fraction = side->custom->kind == Spacing::Kind::Fr;
      push_spacing_child(children, *side->custom, fraction ? kWeakBlockFr : kWeakBlockRel, styles);
    }
  };
  spacing(library::field_get_or_style<&BlockElem::above>(elem, styles));
  FlowChild& child = children.emplace_back();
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

}  // namespace orvel::layout
