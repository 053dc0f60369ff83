// The stack element: its children walked in order, spacing added, content
// laid out into what is left of the regions and aligned by the alignment in
// force for it.
#include "../flow/flow.h"
#include "orvel-layout/stack/stack.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/layout/stack.h"
#include "orvel-library/text/text_dir.h"

namespace orvel::layout {

using namespace library;

namespace {

// The records a child is told apart by, looked up once per stack rather
// than for every child.
struct StackChildRecords {
  const ElementRecord* align = &element_record<AlignElem>();
  const ElementRecord* styled = &element_record<StyledElem>();
  const ElementRecord* h = &element_record<HElem>();
  const ElementRecord* v = &element_record<VElem>();
};

template <class E>
const E* content_as(const ContentValue& c, const ElementRecord* record) {
  ContentRef ref = c.v.as_content();
  return ref.elem == record ? static_cast<const E*>(ref.header) : nullptr;
}

StackAlign fixed(Alignment a, const StyleChain& chain) {
  return {fix_halign(a.x().value_or(HorizontalAlignment::Start), text_dir_in(chain)),
          fix_valign(a.y().value_or(VerticalAlignment::Top))};
}

StackAlign chain_alignment(const StyleChain& styles) {
  FixedAlign2 a = flow_alignment_in(styles);
  return {a.x, a.y};
}

// An align element's own alignment goes over the chain's; a styled child's
// styles may set one; every other child has the chain's, `plain`.
StackAlign child_alignment(const ContentValue& child, const StyleChain& styles,
                           StackAlign plain, const StackChildRecords& records) {
  if (const auto* align = content_as<AlignElem>(child, records.align)) {
    Alignment outer = style_get_alignment(styles, *records.align, 0,
                                          AlignElem::default_alignment());
    return fixed(align->alignment ? alignment_fold(*align->alignment, outer) : outer, styles);
  }
  if (const auto* styled = content_as<StyledElem>(child, records.styled)) {
    return chain_alignment(styles.chain(styled->styles.v.as_styles()));
  }
  return plain;
}

// An `h` in a horizontal stack or a `v` in a vertical one is spacing.
std::optional<Spacing> spacing_element(const ContentValue& child, Dir dir,
                                       const StackChildRecords& records) {
  if (dir_is_horizontal(dir)) {
    if (const auto* h = content_as<HElem>(child, records.h)) return h->amount;
  } else if (const auto* v = content_as<VElem>(child, records.v)) {
    return v->amount;
  }
  return std::nullopt;
}

}  // namespace

SourceResult<FrameList> lay_out_stack(const ContentValue& elem, EngineContext& engine,
                                      const Locator& locator, StyleChain styles,
                                      const Regions& regions) {
  const auto& stack = static_cast<const StackElem&>(*elem.v.as_content().header);
  const Dir dir = field_get_or_style<&StackElem::dir>(stack, styles).value_or(Dir::Ttb);
  const OptionalSpacing spacing =
      field_get_or_style<&StackElem::spacing>(stack, styles).value_or(OptionalSpacing());

  StackState state = stack_new(regions, dir, elem.v.span(), locator, styles);
  // Room for every child and a gap before each: a stack in one region then
  // never moves its placed frames while it grows.
  state.items.reserve(2 * stack.children.size());
  state.room_hint = stack.children.size();
  OptionalSpacing deferred;
  RegionChildren children(engine, styles);
  const StackAlign plain_align = chain_alignment(styles);
  const StackChildRecords records;
  for (const StackEntry& child : stack.children) {
    std::optional<Spacing> gap = child.spacing;
    if (!gap) gap = spacing_element(child.content, dir, records);
    if (gap) {
      stack_add_spacing(state, *gap);
      deferred.reset();
      continue;
    }
    if (deferred) stack_add_spacing(state, *deferred);
    if (stack_region_full(state)) {
      LW_TRY_VOID(stack_finish_region(state));
    }
    const StackAlign align = child_alignment(child.content, styles, plain_align, records);
    const LocatorChild place =
        locator_next_child(state.locators, span_key(child.content.v.span()));
    // Read only: a stored layout's frames are not copied as a list.
    LW_TRY(SharedFrames frames, children.lay_out_shared(child.content, place, state.regions));
    LW_TRY_VOID(stack_push_frames(state, std::span<const Frame>(frames.frames()), align));
    deferred = spacing;
  }
  return stack_finish(std::move(state));
}

}  // namespace orvel::layout
