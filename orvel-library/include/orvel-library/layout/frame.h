// Frames: the result of laying something out, a box of fixed size holding
// positioned items, and the operations every layout routine assembles them
// with.
//
// Contract: a frame's item list is one counted allocation shared between
// the frames, groups and copies that hold it; it is changed in place only
// by its sole holder (`items_mut`, which copies a shared list first and
// resets the list's cached hash), so a list that another thread may read is
// never written. A frame itself has one holder at a time. An empty frame
// holds no allocation. Sizes are always finite.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "orvel-library/layout/align.h"
#include "orvel-library/layout/frame_item.h"

namespace orvel::library {

enum class FrameKind : uint8_t { Soft, Hard };

struct FrameEntry {
  Point pos;  // the item's origin from the frame's top-left corner
  FrameItem item;
};

// The shared item list with its cached hash (of the entries alone, as sizes
// may differ), computed on demand by the frame hasher and reset on writes.
class FrameItems final : public RcObject {
 public:
  // Kept per thread once dropped, like shapes: nearly every frame a layout
  // attempt makes holds a list, and most are dropped with the attempt.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  HashCell hash;
  std::vector<FrameEntry> entries;
};

class Frame {
 public:
  Frame() = default;
  // An empty soft frame; a size that is not finite is a broken invariant.
  explicit Frame(Size size);

  Size size;
  std::optional<double> baseline;
  FrameKind kind = FrameKind::Soft;

  size_t item_count() const { return items_ ? items_->entries.size() : 0; }
  bool empty() const { return item_count() == 0; }
  std::span<const FrameEntry> entries() const {
    if (!items_) return {};
    return items_->entries;
  }
  // The list for writing: copied first when shared, its hash reset.
  std::vector<FrameEntry>& items_mut();
  const Rc<FrameItems>& shared_items() const { return items_; }
  // The cached hash cell of the list; nothing for an empty frame.
  const HashCell* hash_cell() const { return items_ ? &items_->hash : nullptr; }

 private:
  friend void inline_frame_items(Frame& frame, size_t layer, Point pos, Frame child);
  Rc<FrameItems> items_;
};

class GroupItem final : public FramePayload {
 public:
  explicit GroupItem(Frame f) : frame(std::move(f)) {}
  Frame frame;
  Transform transform;
  std::optional<Curve> clip;
  std::optional<uint64_t> label;
  std::optional<FrameParent> parent;
};

// Stops with "assertion failed: size.is_finite()" for a size that is not.
Frame frame_new(Size size);

void push_frame_item(Frame& frame, Point pos, FrameItem item);
void prepend_frame_item(Frame& frame, Point pos, FrameItem item);
// A soft child with more entries than this becomes a group when pushed:
// inlining keeps the tree shallow, grouping keeps a large child's list
// shared.
inline constexpr size_t kMaxInlinedItems = 5;
// A soft child with at most `kMaxInlinedItems` items, or any soft child into
// an empty parent, is dissolved into the parent; any other child becomes
// one group.
void push_child_frame(Frame& frame, Point pos, Frame child);
// The child's entries inserted at index `layer`, each moved by `pos`; an
// empty parent at (0, 0) adopts the child's list as it is.
void inline_frame_items(Frame& frame, size_t layer, Point pos, Frame child);
// The list, copied first when another holder has it.
std::vector<FrameEntry>& frame_items_make_unique(Rc<FrameItems>& list);

// The wraps: the frame becomes one group at (0, 0) carrying the attribute.
// All but the label leave an empty frame unchanged.
void group_frame_with_label(Frame& frame, uint64_t label);
void clip_frame(Frame& frame, Curve curve);
void transform_frame(Frame& frame, const Transform& transform);
void set_frame_parent(Frame& frame, FrameParent parent);

// Drops everything but tags, keeping the groups that still hold one.
void retain_frame_tags(std::vector<FrameEntry>& entries);

// Sets the size and moves the contents to keep their alignment inside it;
// returns the offset applied. The vertical alignment is start, center or
// end.
Point resize_frame_aligned(Frame& frame, Size target, FixedAlignment x, FixedAlignment y);

// The regions a layout fills: the first region's size, the heights of the
// regions that follow, and a height repeated without end once those run out.
// `full` is the first region's height before anything was placed in it (the
// base of relative heights); `expand` says per axis whether the frames must
// fill the regions rather than shrink to their content.
struct Regions {
  Size size;
  std::vector<double> backlog;  // heights of the regions that follow
  std::optional<double> last;   // height of a region repeated without end
  double full = 0;
  Axes<bool> expand;

  // The region after the first: the next backlog height, else the last
  // height; unchanged when there is neither.
  void next();
  bool is_full() const { return size.y <= 1e-4; }
  // The height of the region after the first, if there is one.
  std::optional<double> next_height() const;
};
bool regions_may_progress(const Regions& regions);

// One region with nothing after it: the space of a layout that must give
// exactly one frame.
struct LayoutRegion {
  Size size;
  Axes<bool> expand;
};
// Full = the region's height, no backlog, no last region.
Regions regions_of(const LayoutRegion& region);

// The standard default of stroke resolution: black, 1pt, butt cap, miter
// join, no dash, miter limit 4.
FixedStroke default_fixed_stroke();

// Feeds the data's cached content hash (length, then bytes) into `hasher`
// as 16 bytes, low half first.
void lazy_hash_value(const ByteSource& data, Hasher& hasher);

}  // namespace orvel::library
