/*
 * Builds and edits frames, whose item lists can be shared between frames by reference count.
 * Writers normally go through items_mut, which copies a shared list and clears its cached hash
 * before handing it out. Code that touches the list directly has to keep both rules itself.
 * Clipping, transforming, labelling and parenting work by moving the whole frame into a single
 * group of a new frame. The region functions at the end step through the heights available to
 * layout.
 */
#include "orvel-library/layout/frame.h"

#include <iterator>

#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/layout/shape_memory.h"
#include "orvel-utils/recycled_memory.h"

namespace orvel::library {

namespace {

// Stops the program when a size is infinite or NaN, so such a size cannot enter through the
// constructor or a wrap.
void expect_finite(const Size& size) {
  if (!size_is_finite(size)) fatal("assertion failed: size.is_finite()");
}

// The frame moved into a group at (0, 0) of a new frame of the same size
// and baseline.
void wrap_into_group(Frame& frame, GroupItem group_attrs) {
  expect_finite(frame.size);
  // Size and baseline have to be read before the frame is moved into the group below.
  Frame outer(frame.size);
  outer.baseline = frame.baseline;
  group_attrs.frame = std::move(frame);
  push_frame_item(outer, {}, FrameItem::group(std::move(group_attrs)));
  frame = std::move(outer);
}

double align_factor(FixedAlignment a) {
  switch (a) {
    case FixedAlignment::Start:
      return 0;
    case FixedAlignment::Center:
      return 0.5;
    case FixedAlignment::End:
      return 1;
  }
  return 0;
}

using ImageItemMemory = utils::RecycledMemory<sizeof(ImageItem), 16>;
using FrameItemsMemory = utils::RecycledMemory<sizeof(FrameItems), 16>;

}  // namespace

// ---- Items ----

void* Shape::operator new(std::size_t size) { return ShapeMemory::take(size); }
// Each delete must return the block to the same pool that its new took it from, with the same
// size, so the pairs have to be changed together.
void Shape::operator delete(void* p, std::size_t size) noexcept { ShapeMemory::give(p, size); }
void* FrameItems::operator new(std::size_t size) { return FrameItemsMemory::take(size); }
void FrameItems::operator delete(void* p, std::size_t size) noexcept {
  FrameItemsMemory::give(p, size);
}
void* ImageItem::operator new(std::size_t size) { return ImageItemMemory::take(size); }
void ImageItem::operator delete(void* p, std::size_t size) noexcept {
  ImageItemMemory::give(p, size);
}

FrameItem FrameItem::group(GroupItem g) {
  return FrameItem(Kind::Group, make_rc<GroupItem>(std::move(g)));
}

const GroupItem& FrameItem::as_group() const { return as<GroupItem>(Kind::Group); }

// Copies the group first when other items share it, so an edit through the result does not show up
// in them.
GroupItem& FrameItem::group_mut() {
  ORVEL_DEBUG_EXPECT(kind_ == Kind::Group, "a group item");
  if (!payload_.unique()) payload_ = make_rc<GroupItem>(static_cast<const GroupItem&>(*payload_));
  return static_cast<GroupItem&>(*payload_);
}

FrameItem clone_frame_item(const FrameItem& item) { return item; }

// ---- Frames ----

Frame::Frame(Size s) : size(s) { expect_finite(s); }

Frame frame_new(Size size) { return Frame(size); }

// The list is absent until the first write. Read-only code should avoid this call, since it may
// allocate or copy a list and drops the hash.
std::vector<FrameEntry>& Frame::items_mut() {
  if (!items_) {
    // A list just made is this frame's alone and has no hash yet.
    items_ = make_rc<FrameItems>();
    return items_->entries;
  }
  return frame_items_make_unique(items_);
}

std::vector<FrameEntry>& frame_items_make_unique(Rc<FrameItems>& list) {
  // The counts have no weak half, so a sole holder (an acquire load of 1)
  // may write in place: nobody can gain a reference without holding one.
  if (!list.unique()) {
    auto copy = make_rc<FrameItems>();
    copy->entries.reserve(list->entries.size());
    for (const FrameEntry& e : list->entries)
      copy->entries.push_back({e.pos, clone_frame_item(e.item)});
    list = std::move(copy);
  }
  // Cleared even for a sole holder, because the caller is about to write. A reference kept from
  // here must not be written through after a new hash has been computed, or that hash would go
  // stale.
  list->hash.clear();
  return list->entries;
}

void push_frame_item(Frame& frame, Point pos, FrameItem item) {
  std::vector<FrameEntry>& entries = frame.items_mut();
  // The room a growing push would make for a first entry, without the
  // growth path's moving of the entries there are none of.
  if (entries.capacity() == 0) entries.reserve(1);
  entries.push_back({pos, std::move(item)});
}

// Moves the existing entries up by one, so the cost grows with the length of the list.
void prepend_frame_item(Frame& frame, Point pos, FrameItem item) {
  auto& entries = frame.items_mut();
  entries.insert(entries.begin(), FrameEntry{pos, std::move(item)});
}

// A soft child is merged into the parent when the parent is empty or the child is small enough;
// otherwise it becomes a group. Merging takes only the items, so the child's own size and baseline
// are lost.
void push_child_frame(Frame& frame, Point pos, Frame child) {
  if (child.kind == FrameKind::Soft &&
      (frame.empty() || child.item_count() <= kMaxInlinedItems)) {
    size_t layer = frame.item_count();
    inline_frame_items(frame, layer, pos, std::move(child));
    return;
  }
  push_frame_item(frame, pos, FrameItem::group(GroupItem(std::move(child))));
}

// Inserts the child's items before index layer, moved by pos. A parent [A, B] with layer 1 and a
// child [X, Y] becomes [A, X, Y, B].
void inline_frame_items(Frame& frame, size_t layer, Point pos, Frame child) {
  if (child.empty()) return;
  // With no offset and no items to keep, the child's list is taken over whole. It may still be
  // shared, and since its entries do not change, its hash remains correct.
  if (pos == Point{} && frame.empty()) {
    frame.items_ = std::move(child.items_);
    return;
  }
  auto& entries = frame.items_mut();
  support::expect(layer <= entries.size(), "slice index in range");
  auto shift = [&](std::vector<FrameEntry>& list, size_t first, size_t count) {
    if (pos == Point{}) return;
    for (size_t i = first; i < first + count; ++i) list[i].pos = list[i].pos + pos;
  };
  size_t count = child.item_count();
  if (!child.items_.unique()) {
    // Another frame holds the child's list: its items are shared, not moved.
    const auto& theirs = child.items_->entries;
    entries.insert(entries.begin() + static_cast<ptrdiff_t>(layer), theirs.begin(), theirs.end());
    // The shift is applied to the copies, because changing the child's list would move items in
    // the other frames that hold it.
    shift(entries, layer, count);
    return;
  }
  auto& theirs = child.items_->entries;
  // The child is the only holder here, so its entries can be shifted in place and then moved out.
  shift(theirs, 0, count);
  size_t total = entries.size() + count;
  if (entries.capacity() < total && theirs.capacity() >= total) {
    // The child's buffer has room and the parent's has not: merging there
    // saves an allocation, and the parent's list is released instead.
    auto mid = std::make_move_iterator(entries.begin() + static_cast<ptrdiff_t>(layer));
    // The parent's items before layer go in front of the child's and the rest behind, giving the
    // same order as the plain insert below.
    theirs.insert(theirs.begin(), std::make_move_iterator(entries.begin()), mid);
    theirs.insert(theirs.end(), mid, std::make_move_iterator(entries.end()));
    // This list was changed without going through items_mut, so its old hash has to be dropped by
    // hand.
    child.items_->hash.clear();
    frame.items_ = std::move(child.items_);
    return;
  }
  entries.insert(entries.begin() + static_cast<ptrdiff_t>(layer), std::make_move_iterator(theirs.begin()),
                 std::make_move_iterator(theirs.end()));
}

// ---- Wraps ----

void group_frame_with_label(Frame& frame, uint64_t label) {
  // Unlike the other wrappers, this one also wraps an empty frame, so the label is kept even when
  // there are no items.
  GroupItem g{Frame()};
  g.label = label;
  wrap_into_group(frame, std::move(g));
}

void clip_frame(Frame& frame, Curve curve) {
  if (frame.empty()) return;
  GroupItem g{Frame()};
  g.clip = std::move(curve);
  wrap_into_group(frame, std::move(g));
}

// The frame keeps its size and baseline; only the group's contents are drawn transformed.
void transform_frame(Frame& frame, const Transform& transform) {
  if (frame.empty()) return;
  GroupItem g{Frame()};
  g.transform = transform;
  wrap_into_group(frame, std::move(g));
}

void set_frame_parent(Frame& frame, FrameParent parent) {
  if (frame.empty()) return;
  GroupItem g{Frame()};
  g.parent = parent;
  wrap_into_group(frame, std::move(g));
}

// Removes whatever is not a tag, at any depth. A group survives only if a tag remains inside it,
// so a group of text alone disappears while one with text and a tag keeps just the tag.
void retain_frame_tags(std::vector<FrameEntry>& entries) {
  std::erase_if(entries, [](FrameEntry& e) {
    switch (e.item.kind()) {
      case FrameItem::Kind::Tag:
        return false;
      case FrameItem::Kind::Group: {
        Frame& inner = e.item.group_mut().frame;
        // Checked before items_mut, which would otherwise create a list for an empty frame.
        if (inner.empty()) return true;
        auto& kept = inner.items_mut();
        retain_frame_tags(kept);
        return kept.empty();
      }
      case FrameItem::Kind::Text:
      case FrameItem::Kind::Shape:
      case FrameItem::Kind::Image:
      case FrameItem::Kind::Link:
        return true;
    }
    return true;
  });
}

// Changes the size and moves the content by the aligned share of the added space, returning that
// offset. Growing from 100 by 40 to 200 by 100 with Center and End gives (50, 60), and a baseline
// of 30 becomes 90. Shrinking gives negative offsets.
Point resize_frame_aligned(Frame& frame, Size target, FixedAlignment x, FixedAlignment y) {
  if (target == frame.size) return {};
  // An infinite target aligned to the start gives infinity times 0, which is NaN; turning it into
  // 0 leaves the content in place.
  double dx = nan_to_zero(nan_to_zero(target.x - frame.size.x) * align_factor(x));
  double dy = nan_to_zero(nan_to_zero(target.y - frame.size.y) * align_factor(y));
  frame.size = target;
  if (dx == 0 && dy == 0) return {};
  if (frame.baseline) frame.baseline = nan_to_zero(*frame.baseline + dy);
  if (!frame.empty())
    for (FrameEntry& e : frame.items_mut()) e.pos = e.pos + Point{dx, dy};
  return {dx, dy};
}

// False when moving on would leave the height as it is, for instance with an empty backlog and
// both last and the current height at 300. Loops that wait for more room can use this to stop.
bool regions_may_progress(const Regions& regions) {
  return !regions.backlog.empty() || (regions.last && *regions.last != regions.size.y);
}

// Uses up the backlog first and then repeats last without consuming it. A backlog of 200 and 100
// with last 300 gives 200, 100, 300, 300 and so on. With neither, nothing changes.
void Regions::next() {
  if (!backlog.empty()) {
    size.y = backlog.front();
    backlog.erase(backlog.begin());
    full = size.y;
  } else if (last) {
    size.y = *last;
    full = *last;
  }
}

// Must follow the same order as next, whose coming height it previews.
std::optional<double> Regions::next_height() const {
  if (!backlog.empty()) return backlog.front();
  return last;
}

Regions regions_of(const LayoutRegion& region) {
  // With no backlog and no last height, regions_may_progress is false for the result.
  return Regions{region.size, {}, std::nullopt, region.size.y, region.expand};
}

FixedStroke default_fixed_stroke() { return FixedStroke{}; }

// Feeds the 128-bit hash of the data to the hasher instead of the bytes themselves, low half
// first.
void lazy_hash_value(const ByteSource& data, Hasher& hasher) {
  Hash128 h = bytes_hash(data);
  hasher.write_u64(h.lo);
  hasher.write_u64(h.hi);
}

}  // namespace orvel::library
