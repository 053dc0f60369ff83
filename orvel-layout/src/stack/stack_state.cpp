// The stacker: spacing and frames collected per region, and each region
// closed into one frame with fractions shared out and children aligned.
#include <algorithm>
#include <cmath>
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

void enter_region(StackState& s) {
  s.initial = s.regions.size;
  s.used_main = 0;
  s.used_cross = 0;
  s.fr_total = 0;
  s.items.clear();
  s.joins.clear();
}

// The region's frame as its children are placed, by `push_child_frame`'s
// rule. Once it holds items, a small soft child's entries go straight onto
// its list, which is made writable once and given room for the children
// still to come: placed child by child, each would make the list writable
// again and grow it.
class StackRegionFrame {
 public:
  StackRegionFrame(Size size, const std::vector<StackItem>& items,
                   const std::vector<StackJoin>& joins)
      : out_(frame_new(size)) {
    for (const StackItem& i : items)
      if (i.kind == StackItem::Kind::Placed) room_ += brings(i.frame);
    for (const StackJoin& j : joins) room_ += j.first.item_count() + j.second.item_count();
  }

  void place(Point pos, Frame child) {
    const size_t room = room_;
    room_ -= brings(child);
    if (out_.empty() || child.kind != FrameKind::Soft ||
        child.item_count() > kMaxInlinedItems) {
      push_child_frame(out_, pos, std::move(child));
      list_ = nullptr;
      return;
    }
    if (!list_) {
      list_ = &out_.items_mut();
      list_->reserve(list_->size() + room);
    }
    // As `push_child_frame` moves them: not at all at the origin, so that
    // a signed zero stays as it is.
    const bool shift = !(pos == Point{});
    auto put = [&](Point at, FrameItem item) {
      list_->push_back({shift ? at + pos : at, std::move(item)});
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
  void place_joined(Point pos, const StackJoin& join) {
    const size_t count = join.first.item_count() + join.second.item_count();
    if (count == 0) return;
    if (!list_) {
      list_ = &out_.items_mut();
      list_->reserve(list_->size() + room_);
    }
    room_ -= count;
    const bool shift = !(pos == Point{});
    auto put = [&](const Frame& part, Point at) {
      const bool moved = !(at == Point{});
      for (const FrameEntry& e : part.entries()) {
        Point p = moved ? e.pos + at : e.pos;
        list_->push_back({shift ? p + pos : p, e.item});
      }
    };
    put(join.first, join.first_at);
    put(join.second, join.second_at);
  }
  Frame take() && { return std::move(out_); }

 private:
  // At most the entries a child adds: its items when dissolved, else one
  // group.
  static size_t brings(const Frame& child) {
    return child.kind == FrameKind::Soft ? std::min(child.item_count(), kMaxInlinedItems) : 1;
  }

  Frame out_;
  size_t room_ = 0;  // what the children still to come add, at most
  std::vector<FrameEntry>* list_ = nullptr;  // the writable list, once made
};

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
  s.items.push_back({StackItem::Kind::Gap, resolved, {}, Frame()});
}

SourceResult<void> stack_push_frames(StackState& s, FrameList frames, StackAlign align) {
  return stack_push_frames(s, std::span<Frame>(frames), align);
}

namespace {

// What a child of `size` uses of the current region.
void take_room(StackState& s, Size size) {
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

void stack_push_joined(StackState& s, Size size, Point first_at, Frame first, Point second_at,
                       Frame second, StackAlign align) {
  support::expect(stack_joins(first, second), "a joined child of few soft parts");
  Frame sized(size);
  take_room(s, size);
  s.items.push_back({StackItem::Kind::Joined, 0, align, std::move(sized)});
  s.joins.push_back({first_at, second_at, std::move(first), std::move(second)});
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

  StackRegionFrame out(size, s.items, s.joins);
  size_t joined = 0;
  const bool positive = dir_sign(s.dir) > 0;
  const double main_size = along(size, axis);
  const double cross_size = across(size, axis);
  double cursor = 0;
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
        if (item.kind == StackItem::Kind::Joined)
          out.place_joined(pos, s.joins[joined++]);
        else
          out.place(pos, std::move(item.frame));
        cursor = nan_to_zero(cursor + extent);
        break;
      }
    }
  }
  s.regions.next();
  enter_region(s);
  s.finished.push_back(std::move(out).take());
  return {};
}

SourceResult<FrameList> stack_finish(StackState&& s) {
  LW_TRY_VOID(stack_finish_region(s));
  return std::move(s.finished);
}

}  // namespace orvel::layout
