// Stack layout: children placed one after another along a direction, over
// as many regions as they need. `lay_out_stack` is the stack element's
// block routine; the operations below it are the stacker itself, which the
// list item layout drives row by row as well.
//
//   StackState s = stack_new(regions, Dir::Ttb, span, locator, styles);
//   stack_add_spacing(s, Spacing::of_rel(rel));
//   LW_TRY_VOID(stack_push_frames(s, std::move(frames), align));
//   LW_TRY(FrameList out, stack_finish(std::move(s)));
//
// Contract: a stack never expands along its own axis while its children are
// laid out; each region becomes one soft frame without a baseline, of the
// caller's region size on the axes the caller expands and of the used size
// elsewhere, never larger than the region. A fraction shares out what is
// left of a finite region. A frame or a placement that would not be finite
// fails with "stack spacing is infinite" at the stack's span, discarding
// the frames made so far. Child layout errors are returned unchanged.
#pragma once

#include <span>
#include <vector>

#include "orvel-layout/flow/region.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/dir.h"
#include "orvel-library/layout/sides.h"

namespace orvel::layout {

// Where a child sits in its region's frame, per axis, once the text
// direction is applied (start is the left or the top).
struct StackAlign {
  library::FixedAlignment x = library::FixedAlignment::Start;
  library::FixedAlignment y = library::FixedAlignment::Start;
};

struct StackItem {
  enum class Kind : uint8_t { Gap, Share, Placed, Joined };
  Kind kind = Kind::Gap;
  double amount = 0;  // the gap's length or the share's fraction
  StackAlign align;
  Frame frame;  // placed only; an empty frame of its size for a joined child
};

// The parts of a joined child, in the order of the joined items.
struct StackJoin {
  library::Point first_at;
  library::Point second_at;
  Frame first;
  Frame second;
};

// The current region's frame as its children are placed into it, by
// `push_child_frame`'s rule; its size is set when the region closes.
struct StackRegionBuild {
  Frame frame;
  // The writable list once made: small soft children add their entries to
  // it in place.
  std::vector<library::FrameEntry>* list = nullptr;
  size_t room = 0;  // what the children still to come add, at most
};

struct StackState {
  Regions regions;  // expansion along the axis switched off
  library::SplitLocator locators;
  library::Size initial;        // the current region's size when it was entered
  double used_main = 0;
  double used_cross = 0;
  // Children placed on arrival while the stack runs forward and each sits
  // at the start of both axes with no fraction before it: where the next
  // one starts. After the first that is not, the rest wait in `items` for
  // the region to close.
  bool placing = true;
  double cursor = 0;
  StackRegionBuild build;
  // The entries a region's frame is expected to take (a caller's hint).
  size_t room_hint = 0;
  std::vector<StackItem> items;
  std::vector<StackJoin> joins;  // the current region's joined children
  FrameList finished;
  library::SpanBits span = library::kDetachedSpan;
  StyleChain styles;
  double fr_total = 0;
  library::Axes<bool> expand;  // the caller's
  library::Axis axis = library::Axis::Y;
  library::Dir dir = library::Dir::Ttb;
};

StackState stack_new(const Regions& regions, library::Dir dir, library::SpanBits span,
                     const Locator& locator, StyleChain styles);
// A relative spacing counts against the region's width (horizontal stacks)
// or full height (vertical ones); only what is left of the region is
// counted as used, but later children advance by the whole amount.
void stack_add_spacing(StackState& state, const library::Spacing& spacing);
// The same for a spacing already resolved to a length (not NaN), for a
// caller adding one spacing many times.
void stack_add_length(StackState& state, double resolved);
// Closes the current region into a frame and enters the next one.
SourceResult<void> stack_finish_region(StackState& state);
// The frames of one child, a region closed between each two.
SourceResult<void> stack_push_frames(StackState& state, FrameList frames, StackAlign align);
// The same, moving the frames out of a list the caller keeps for reuse.
SourceResult<void> stack_push_frames(StackState& state, std::span<Frame> frames,
                                     StackAlign align);
// The same, copying frames the caller only reads (a copy shares the
// frame's item list).
SourceResult<void> stack_push_frames(StackState& state, std::span<const Frame> frames,
                                     StackAlign align);
// One child of `size` made of two soft frames at their offsets in it, as
// pushing both into an empty frame of that size and pushing that frame
// would place them; their items go straight into the region's frame, with
// no list of the child's own. Together they hold at most
// `library::kMaxInlinedItems` items, so that the child would be dissolved.
// Whether two frames may be pushed as one joined child.
bool stack_joins(const Frame& first, const Frame& second);
// The parts are only read, and copied only when the child waits for the
// region's close: a caller's frames may stay in a stored layout.
void stack_push_joined(StackState& state, library::Size size, library::Point first_at,
                       const Frame& first, library::Point second_at, const Frame& second,
                       StackAlign align);
SourceResult<FrameList> stack_finish(StackState&& state);

// The current region is used up and another may follow.
bool stack_region_full(const StackState& state);

SourceResult<FrameList> lay_out_stack(const ContentValue& elem, EngineContext& engine,
                                      const Locator& locator, StyleChain styles,
                                      const Regions& regions);

}  // namespace orvel::layout
