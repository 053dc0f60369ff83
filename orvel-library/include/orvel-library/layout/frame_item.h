// The items of a laid-out frame: groups, text runs, shapes, images, link
// areas and introspection tags.
//
// Contract: a FrameItem is a kind and one counted pointer at an immutable
// shared payload, so copying an item (and so cloning a whole item list)
// takes a reference and copies nothing else. A holder that changes a
// payload goes through the `_mut` accessors, which copy it first when it
// is shared. The payloads' own lists (glyphs, curve commands, dashes) are
// owned by the payload and copied with it. A text run keeps the hash of
// its whole payload once asked for it: fill its fields before it is first
// hashed (in practice, before it goes into a frame) and never after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "orvel-library/foundations/location.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/shared.h"
#include "orvel-library/introspection/tag.h"
#include "orvel-library/layout/geometry.h"
#include "orvel-library/visualize/image/image.h"
#include "orvel-library/visualize/stroke.h"
#include "orvel-library/text/font.h"

namespace orvel::library {

class Frame;
class FrameItems;

// ---- Geometry of shapes ----

struct CurveItem {
  enum class Kind : uint8_t { Move, Line, Cubic, Close };
  Kind kind = Kind::Move;
  Point p[3];  // Move and Line use p[0]; Cubic both controls, then the end
};
struct Curve {
  std::vector<CurveItem> items;
};

struct Geometry {
  enum class Kind : uint8_t { Line, Rect, Curve };
  Kind kind = Kind::Line;
  Point line_to;  // Line: from the origin to here
  Size rect;      // Rect
  Curve curve;    // Curve
};

enum class FillRule : uint8_t { NonZero, EvenOdd };

// ---- Payloads ----

class FramePayload : public RcObject {
 public:
  virtual ~FramePayload() = default;
};

// The located element that logically holds a group's content.
struct FrameParent {
  Location location;
  bool inherit = false;
};

// A glyph of a shaped run: advances and offsets in em, the source range in
// the run's text and the span it came from.
struct Glyph {
  GlyphId id = 0;
  double x_advance = 0, x_offset = 0, y_advance = 0, y_offset = 0;
  uint32_t range_start = 0, range_end = 0;
  SpanBits span = kDetachedSpan;
  uint16_t span_offset = 0;
};

class TextItem final : public FramePayload {
 public:
  TextItem(Font f) : font(std::move(f)) {}
  Font font;
  double size = 0;  // absolute
  Paint fill;
  std::optional<FixedStroke> stroke;
  Str lang;
  std::optional<Str> region;
  Str text;
  std::vector<Glyph> glyphs;

  // The hash of every field above, the glyphs' spans included; computed on
  // first use and kept, since per-run caches key on it once per page drawn.
  Hash128 hash() const;

 private:
  mutable HashCell hash_;
};

class Shape final : public FramePayload {
 public:
  // Blocks are kept per thread once dropped: every box background and
  // border makes and drops shapes on each layout attempt, and the
  // allocator's own path cost as much as building the plain rectangle.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  // Provided, so `make_rc<Shape>()` runs the members' initializers alone
  // instead of first clearing the whole record.
  Shape() noexcept {}

  Geometry geometry;
  std::optional<Paint> fill;
  FillRule fill_rule = FillRule::NonZero;
  std::optional<FixedStroke> stroke;
};

// A loaded picture and the size it is drawn at.
class ImageItem final : public FramePayload {
 public:
  // Kept per thread like shapes: a picture's item is made on every layout.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  // Provided, so making one does not first clear the record (as for shapes).
  ImageItem() noexcept {}

  Rc<Image> image;
  Size size;
  SpanBits span = kDetachedSpan;
};

// Where a link area leads: a URL, a position on a page, or an element.
struct Destination {
  enum class Kind : uint8_t { Url, Position, Location };
  Kind kind = Kind::Url;
  Str url;
  uint64_t page = 0;  // Position: the page number, from 1
  Point point;        // Position
  Location location;  // Location
};

class LinkItem final : public FramePayload {
 public:
  Destination dest;
  Size area;
};

// An introspection tag: the start or the end marker of a located element.
class TagItem final : public FramePayload {
 public:
  TagItem() = default;
  explicit TagItem(Tag t) : tag(std::move(t)) {}
  Tag tag;
};

// ---- The item ----

class FrameItem {
 public:
  enum class Kind : uint8_t { Group, Text, Shape, Image, Link, Tag };

  static FrameItem group(class GroupItem g);
  static FrameItem text(Rc<TextItem> t) { return FrameItem(Kind::Text, std::move(t)); }
  static FrameItem shape(Rc<Shape> s) { return FrameItem(Kind::Shape, std::move(s)); }
  static FrameItem image(Rc<ImageItem> i) { return FrameItem(Kind::Image, std::move(i)); }
  static FrameItem link(Rc<LinkItem> l) { return FrameItem(Kind::Link, std::move(l)); }
  static FrameItem tag(Rc<TagItem> t) { return FrameItem(Kind::Tag, std::move(t)); }

  Kind kind() const { return kind_; }
  const class GroupItem& as_group() const;
  const TextItem& as_text() const { return as<TextItem>(Kind::Text); }
  const Shape& as_shape() const { return as<Shape>(Kind::Shape); }
  const ImageItem& as_image() const { return as<ImageItem>(Kind::Image); }
  const LinkItem& as_link() const { return as<LinkItem>(Kind::Link); }
  const Tag& as_tag() const { return as<TagItem>(Kind::Tag).tag; }
  // The group for changing, copied first when another item shares it.
  class GroupItem& group_mut();
  // Whether another item shares the payload.
  bool payload_shared() const { return !payload_.unique(); }

 private:
  FrameItem(Kind k, Rc<FramePayload> p) : payload_(std::move(p)), kind_(k) {}
  template <class T>
  const T& as([[maybe_unused]] Kind k) const {
    ORVEL_DEBUG_EXPECT(kind_ == k, "a frame item of this kind");
    return static_cast<const T&>(*payload_);
  }
  Rc<FramePayload> payload_;
  Kind kind_;
};

// A copy of the entry's item: shared payloads are shared again.
FrameItem clone_frame_item(const FrameItem& item);

}  // namespace orvel::library
