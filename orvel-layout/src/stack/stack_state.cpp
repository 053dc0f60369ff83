// The stacker: spacing and frames collected per region, and each region
// closed into one frame with fractions shared out and children aligned.
#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "../flow/flow.h"
#include "orvel-layout/stack/stack.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/geometry.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-utils/finite.h"

namespace orvel::layout {

using namespace library;

namespace {

double along(const Size& s, Axis axis) { return axis == Axis::X ? s.x : s.y; }
double across(const Size& s, Axis axis) { return axis == Axis::X ? s.y : s.x; }
bool expands_along(const Axes<bool>& e, Axis axis) { return axis == Axis::X ? e.x : e.y; }
bool expands_across(const Axes<bool>& e, Axis axis) { return axis == Axis::X ? e.y : e.x; }

FixedAlignment main_align(const StackAlign& a, Axis axis) { return axis == Axis::X ? a.x : a.y; }
FixedAlignment cross_align(const StackAlign& a, Axis axis) { return axis == Axis::X ? a.y : a.x; }

using utils::finite_or_zero;

// At most the entries a child adds: its items when dissolved, else one
// group.
size_t brings(const Frame& child) {
  return child.kind == FrameKind::Soft ? std::min(child.item_count(), kMaxInlinedItems) : 1;
}

size_t room_after(size_t room, size_t used) { return room > used ? room - used : 0; }

// The region frame's writable list, made once and given room for the
// children still to come: placed child by child, each would make the list
// writable again and grow it.
// This and the other small steps of placing a child are in line: they run
// once per child, and a call each cost about as much as their work.
[[gnu::always_inline]] inline std::vector<FrameEntry>& build_list(StackRegionBuild& b,
                                                                size_t room) {
  if (!b.list) {
    b.list = &b.frame.items_mut();
    b.list->reserve(b.list->size() + room);
  }
  return *b.list;
}

// Once the region's frame holds items, a small soft child's entries go
// straight onto its list.
void build_place(StackRegionBuild& b, Point pos, Frame child) {
  const size_t room = b.room;
  b.room = room_after(b.room, brings(child));
  if (b.frame.empty() || child.kind != FrameKind::Soft || child.item_count() > kMaxInlinedItems) {
    push_child_frame(b.frame, pos, std::move(child));
    b.list = nullptr;
    return;
  }
  std::vector<FrameEntry>& list = build_list(b, room);
  // As `push_child_frame` moves them: not at all at the origin, so that a
  // signed zero stays as it is.
  const bool shift = !(pos == Point{});
  auto put = [&](Point at, FrameItem item) {
    list.push_back({shift ? at + pos : at, std::move(item)});
  };
  if (child.shared_items().unique()) {
    for (FrameEntry& e : child.items_mut()) put(e.pos, std::move(e.item));
  } else {
    for (const FrameEntry& e : child.entries()) put(e.pos, e.item);
  }
}

// A joined child's parts, each moved by its offset and then by `pos`:
// where they would be had their frame been built and dissolved here (as
// one with so few items would be, into an empty frame too).
void build_place_joined(StackRegionBuild& b, Point pos, Point first_at, const Frame& first,
                        Point second_at, const Frame& second) {
  const size_t count = first.item_count() + second.item_count();
  if (count == 0) return;
  std::vector<FrameEntry>& list = build_list(b, b.room);
  b.room = room_after(b.room, count);
  const bool shift = !(pos == Point{});
  auto put = [&](const Frame& part, Point at) __attribute__((always_inline)) {
    const bool moved = !(at == Point{});
    for (const FrameEntry& e : part.entries()) {
      Point p = moved ? e.pos + at : e.pos;
      list.push_back({shift ? p + pos : p, e.item});
    }
  };
  put(first, first_at);
  put(second, second_at);
}

void enter_region(StackState& s) {
  s.initial = s.regions.size;
  s.used_main = 0;
  s.used_cross = 0;
  s.fr_total = 0;
  s.items.clear();
  s.joins.clear();
  s.placing = dir_sign(s.dir) > 0;
  s.cursor = 0;
  s.build = StackRegionBuild{};
}

// Where a child of `extent` along the axis goes when placed on arrival, or
// nothing when it has to wait for the region to close: then so do all
// after it.
[[gnu::always_inline]] inline std::optional<Point> arrival_place(StackState& s,
                                                                 StackAlign align) {
  if (s.placing && main_align(align, s.axis) == FixedAlignment::Start &&
      cross_align(align, s.axis) == FixedAlignment::Start) {
    // As the region's close would place it: at the start across, and
    // after what came before along the axis.
    const double main = nan_to_zero(0.0 + s.cursor);
    if (std::isfinite(main)) return s.axis == Axis::X ? Point{main, 0} : Point{0, main};
  }
  s.placing = false;
  return std::nullopt;
}

// Before the list is made, a child placed on arrival asks room for the
// entries the caller expects: a list or a stack in one region then never
// grows its frame's list.
void arrival_room(StackState& s) {
  if (!s.build.list) s.build.room = s.room_hint;
}

DiagList infinite(const StackState& s) {
  return error_at(s.span, Str("stack spacing is infinite"));
}

}  // namespace

StackState stack_new(const Regions& regions, Dir dir, SpanBits span, const Locator& locator,
                     StyleChain styles) {
  StackState s;
  s.regions = regions;
  s.axis = dir_axis(dir);
  s.dir = dir;
  s.expand = regions.expand;
  if (s.axis == Axis::X)
    s.regions.expand.x = false;
  else
    s.regions.expand.y = false;
  s.locators = SplitLocator(locator);
  s.span = span;
  s.styles = styles;
  enter_region(s);
  return s;
}

bool stack_region_full(const StackState& s) {
  return s.regions.is_full() && regions_may_progress(s.regions);
}

void stack_add_spacing(StackState& s, const Spacing& spacing) {
  if (spacing.kind == Spacing::Kind::Fr) {
    // A share is known only when the region closes, and so is the place
    // of every child after it.
    s.placing = false;
    s.fr_total += spacing.fr.v;
    s.items.push_back({StackItem::Kind::Share, spacing.fr.v, {}, Frame()});
    return;
  }
  const double base = s.axis == Axis::X ? s.regions.size.x : s.regions.full;
  stack_add_length(s, nan_to_zero(resolve_length(spacing.rel.len, s.styles) +
                                  finite_or_zero(spacing.rel.ratio.v * base)));
}

void stack_add_length(StackState& s, double resolved) {
  const double limited = nan_to_zero(std::min(resolved, along(s.regions.size, s.axis)));
  if (s.axis == Axis::Y) s.regions.size.y = nan_to_zero(s.regions.size.y - limited);
  s.used_main = nan_to_zero(s.used_main + limited);
  if (s.placing)
    s.cursor = nan_to_zero(s.cursor + resolved);
  else
    s.items.push_back({StackItem::Kind::Gap, resolved, {}, Frame()});
}

SourceResult<void> stack_push_frames(StackState& s, FrameList frames, StackAlign align) {
  return stack_push_frames(s, std::span<Frame>(frames), align);
}

namespace {

// What a child of `size` uses of the current region.
[[gnu::always_inline]] inline void take_room(StackState& s, Size size) {
  if (s.axis == Axis::Y) s.regions.size.y = nan_to_zero(s.regions.size.y - size.y);
  s.used_main = nan_to_zero(s.used_main + along(size, s.axis));
  s.used_cross = std::max(s.used_cross, across(size, s.axis));
}

// Moves the frames out of a list it may change, copies those of one it
// may only read.
template <class F>
SourceResult<void> stack_push_each(StackState& s, std::span<F> frames, StackAlign align) {
  for (size_t i = 0; i < frames.size(); ++i) {
    if (i > 0) {
      LW_TRY_VOID(stack_finish_region(s));
    }
    F& f = frames[i];
    take_room(s, f.size);
    if (std::optional<Point> pos = arrival_place(s, align)) {
      arrival_room(s);
      const double extent = along(f.size, s.axis);
      if constexpr (std::is_const_v<F>)
        build_place(s.build, *pos, Frame(f));
      else
        build_place(s.build, *pos, std::move(f));
      s.cursor = nan_to_zero(s.cursor + extent);
      continue;
    }
    if constexpr (std::is_const_v<F>)
      s.items.push_back({StackItem::Kind::Placed, 0, align, Frame(f)});
    else
      s.items.push_back({StackItem::Kind::Placed, 0, align, std::move(f)});
  }
  return {};
}

}  // namespace

SourceResult<void> stack_push_frames(StackState& s, std::span<Frame> frames, StackAlign align) {
  return stack_push_each(s, frames, align);
}

SourceResult<void> stack_push_frames(StackState& s, std::span<const Frame> frames,
                                     StackAlign align) {
  return stack_push_each(s, frames, align);
}

bool stack_joins(const Frame& first, const Frame& second) {
  return first.kind == FrameKind::Soft && second.kind == FrameKind::Soft &&
         first.item_count() + second.item_count() <= kMaxInlinedItems;
}

void stack_push_joined(StackState& s, Size size, Point first_at, const Frame& first,
                       Point second_at, const Frame& second, StackAlign align) {
  support::expect(stack_joins(first, second), "a joined child of few soft parts");
  take_room(s, size);
  if (std::optional<Point> pos = arrival_place(s, align)) {
    arrival_room(s);
    build_place_joined(s.build, *pos, first_at, first, second_at, second);
    s.cursor = nan_to_zero(s.cursor + along(size, s.axis));
    return;
  }
  Frame sized(size);
  s.items.push_back({StackItem::Kind::Joined, 0, align, std::move(sized)});
  s.joins.push_back({first_at, second_at, first, second});
}

SourceResult<void> stack_finish_region(StackState& s) {
  const Axis axis = s.axis;
  const double main_len = expands_along(s.expand, axis) ? along(s.initial, axis) : s.used_main;
  const double cross_len =
      expands_across(s.expand, axis) ? across(s.initial, axis) : s.used_cross;
  Size size = axis == Axis::X ? Size{main_len, cross_len} : Size{cross_len, main_len};
  size = Size{std::min(size.x, s.initial.x), std::min(size.y, s.initial.y)};

  const double full = along(s.initial, axis);
  const double remaining = nan_to_zero(full - s.used_main);
  if (s.fr_total > 0 && std::isfinite(full)) {
    s.used_main = full;
    (axis == Axis::X ? size.x : size.y) = full;
  }
  if (!size_is_finite(size)) return support::err(infinite(s));

  StackRegionBuild& out = s.build;
  if (!s.items.empty()) {
    out.room = 0;
    for (const StackItem& i : s.items)
      if (i.kind == StackItem::Kind::Placed) out.room += brings(i.frame);
    for (const StackJoin& j : s.joins) out.room += j.first.item_count() + j.second.item_count();
  }
  size_t joined = 0;
  const bool positive = dir_sign(s.dir) > 0;
  const double main_size = along(size, axis);
  const double cross_size = across(size, axis);
  // After the children placed on arrival, all at the start.
  double cursor = s.cursor;
  FixedAlignment ruler = positive ? FixedAlignment::Start : FixedAlignment::End;
  for (StackItem& item : s.items) {
    switch (item.kind) {
      case StackItem::Kind::Gap:
        cursor = nan_to_zero(cursor + item.amount);
        break;
      case StackItem::Kind::Share: {
        double share = item.amount / s.fr_total * remaining;
        if (!std::isfinite(share)) share = 0;
        cursor = nan_to_zero(cursor + std::max(share, 0.0));
        break;
      }
      case StackItem::Kind::Placed:
      case StackItem::Kind::Joined: {
        // The ruler only moves on in the stacking direction: once a child
        // went to the end, the later ones follow it there.
        const FixedAlignment a = main_align(item.align, axis);
        ruler = positive ? std::max(ruler, a) : std::min(ruler, a);
        const double extent = along(item.frame.size, axis);
        double main = align_offset(ruler, nan_to_zero(main_size - s.used_main));
        main = nan_to_zero(positive ? main + cursor : main + (s.used_main - extent - cursor));
        const double cross = align_offset(cross_align(item.align, axis),
                                          nan_to_zero(cross_size - across(item.frame.size, axis)));
        // An infinite gap would put the child at infinity.
        if (!std::isfinite(main) || !std::isfinite(cross)) return support::err(infinite(s));
        const Point pos = axis == Axis::X ? Point{main, cross} : Point{cross, main};
        if (item.kind == StackItem::Kind::Joined) {
          const StackJoin& j = s.joins[joined++];
          build_place_joined(out, pos, j.first_at, j.first, j.second_at, j.second);
        } else {
          build_place(out, pos, std::move(item.frame));
        }
        cursor = nan_to_zero(cursor + extent);
        break;
      }
    }
  }
  Frame frame = std::move(out.frame);
  frame.size = size;
  s.regions.next();
  enter_region(s);
  s.finished.push_back(std::move(frame));
  return {};
}

SourceResult<FrameList> stack_finish(StackState&& s) {
  LW_TRY_VOID(stack_finish_region(s));
  return std::move(s.finished);
}

}  // namespace orvel::layout
