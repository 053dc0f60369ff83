/*
 * Builds small frames, runs the frame, region, stroke and hash functions, and compares the outcome
 * with worked values. The usual path for a frame is to make it with frame_with or frame_new,
 * change it with a push, wrap, resize or prune call, and turn its nested items into a short string
 * with layout. Copying a Frame shares its item list until one holder changes it, so several tests
 * keep a second holder and check afterwards that its list is unchanged.
 */
#include "orvel-library/layout/frame.h"

#include <gtest/gtest.h>

#include <string>

#include "orvel-library/foundations/bytes.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;

namespace {

using orvel::library::testing::kPt;

FrameItem frame_shape() { return FrameItem::shape(make_rc<Shape>()); }
FrameItem frame_tag() { return FrameItem::tag(make_rc<TagItem>()); }
FrameItem link() { return FrameItem::link(make_rc<LinkItem>()); }

// Item i sits at (i, 0), so an entry's position shows both its original index and the shift
// applied to it.
Frame frame_with(size_t n, FrameKind kind = FrameKind::Soft, Size size = {100, 50}) {
  Frame f = frame_new(size);
  f.kind = kind;
  for (size_t i = 0; i < n; ++i) push_frame_item(f, {double(i), 0}, frame_shape());
  return f;
}

// One letter per entry: g(roup), t(ext), s(hape), i(mage), l(ink), T(ag);
// a group shows its contents in brackets.
std::string layout(const Frame& f) {
  std::string out;
  for (const FrameEntry& e : f.entries()) {
    switch (e.item.kind()) {
      case FrameItem::Kind::Group:
        out += "g[" + layout(e.item.as_group().frame) + "]";
        break;
      case FrameItem::Kind::Text:
        out += "t";
        break;
      case FrameItem::Kind::Shape:
        out += "s";
        break;
      case FrameItem::Kind::Image:
        out += "i";
        break;
      case FrameItem::Kind::Link:
        out += "l";
        break;
      case FrameItem::Kind::Tag:
        out += "T";
        break;
    }
  }
  return out;
}

}  // namespace

TEST(FrameChildren, InlineOrGroup) {
  struct Case {
    size_t parent_items;
    size_t child_items;
    FrameKind kind;
    const char* expected;
  };
  // With an item already in the parent, a soft child of five items is inlined and one of six
  // becomes a group. An empty parent takes even six items directly, but a hard child becomes a
  // group in both cases. An empty soft child adds nothing, not even an empty group.
  const Case cases[] = {
      {1, 5, FrameKind::Soft, "ssssss"},
      {1, 6, FrameKind::Soft, "sg[ssssss]"},
      {1, 1, FrameKind::Hard, "sg[s]"},
      {0, 6, FrameKind::Soft, "ssssss"},
      {0, 1, FrameKind::Hard, "g[s]"},
      {1, 0, FrameKind::Soft, "s"},
  };
  for (const Case& c : cases) {
    Frame parent = frame_with(c.parent_items);
    push_child_frame(parent, {}, frame_with(c.child_items, c.kind));
    EXPECT_EQ(layout(parent), c.expected) << c.parent_items << " + " << c.child_items;
  }
}

TEST(FrameChildren, EmptyParentAdoptsTheListAndCopiesOnChange) {
  Frame child = frame_with(3);
  Frame keeper = child;  // a second holder of the same list
  Frame parent = frame_new({100, 50});
  push_child_frame(parent, {}, std::move(child));
  EXPECT_EQ(parent.shared_items().get(), keeper.shared_items().get());

  // keeper still holds the list, so this push has to give parent its own copy first; writing in
  // place would add the tag to keeper too.
  push_frame_item(parent, {}, frame_tag());
  EXPECT_NE(parent.shared_items().get(), keeper.shared_items().get());
  EXPECT_EQ(layout(parent), "sssT");
  EXPECT_EQ(layout(keeper), "sss");
}

TEST(FrameChildren, InliningShiftsByThePosition) {
  Frame parent = frame_with(1);
  Frame child = frame_with(2);
  Frame other = child;  // shared: the entries are cloned, not moved
  push_child_frame(parent, {10, 5}, std::move(child));
  ASSERT_EQ(parent.item_count(), 3u);
  EXPECT_EQ(parent.entries()[1].pos, (Point{10, 5}));
  EXPECT_EQ(parent.entries()[2].pos, (Point{11, 5}));
  EXPECT_EQ(other.entries()[1].pos, (Point{1, 0}));

  Frame sole = frame_new({1, 1});
  push_frame_item(sole, {0, 0}, frame_tag());
  push_child_frame(parent, {1, 1}, std::move(sole));
  EXPECT_EQ(layout(parent), "sssT");
  EXPECT_EQ(parent.entries()[3].pos, (Point{1, 1}));
}

TEST(FrameChildren, InlinedAtALayerKeepsBothOrders) {
  for (size_t layer : {0, 1, 2}) {
    Frame parent = frame_new({10, 10});
    push_frame_item(parent, {100, 0}, link());
    push_frame_item(parent, {200, 0}, link());
    Frame child = frame_with(5);  // a list of its own, with spare room
    inline_frame_items(parent, layer, {0, 7}, std::move(child));
    // Layer 1 turns "lls" into "lsssssls", and dropping the last letter leaves "lsssssl": five
    // shapes between the two links.
    std::string expected = "lls";
    expected.insert(layer, "sssss");
    expected.pop_back();
    EXPECT_EQ(layout(parent), expected) << layer;
    EXPECT_EQ(parent.entries()[layer].pos, (Point{0, 7}));
    EXPECT_EQ(parent.entries()[layer + 4].pos, (Point{4, 7}));
    EXPECT_EQ(parent.entries()[layer == 0 ? 5 : 0].pos, (Point{100, 0}));
  }
}

TEST(FrameItems, PrependAndHashReset) {
  Frame f = frame_with(2);
  // The value is arbitrary; it has to be present so that the last check can tell that the prepend
  // cleared it. A hash left behind would describe the list without the link.
  f.hash_cell()->set(Hash128{1, 2});
  prepend_frame_item(f, {7, 7}, link());
  EXPECT_EQ(layout(f), "lss");
  EXPECT_EQ(f.entries()[0].pos, (Point{7, 7}));
  EXPECT_EQ(f.entries()[2].pos, (Point{1, 0}));
  EXPECT_FALSE(f.hash_cell()->get().has_value());
}

// Shapes and picture items are made and dropped on every layout attempt:
// a dropped one's block serves the next one made on the thread.
TEST(FrameItems, DroppedShapeAndPictureBlocksServeTheNextOnes) {
  const void* shape_block = nullptr;
  const void* image_block = nullptr;
  {
    Frame frame(Size{10, 10});
    auto shape = make_rc<Shape>();
    shape->fill = Paint::black();
    shape_block = shape.get();
    auto image = make_rc<ImageItem>();
    image_block = image.get();
    // Moving both handles in leaves the frame as the sole owner, so the closing brace releases the
    // two records before the next ones are made.
    push_frame_item(frame, {}, FrameItem::shape(std::move(shape)));
    push_frame_item(frame, {}, FrameItem::image(std::move(image)));
  }
  auto shape = make_rc<Shape>();
  auto image = make_rc<ImageItem>();
  EXPECT_EQ(shape.get(), shape_block);
  EXPECT_EQ(image.get(), image_block);
  // Made afresh: the kept block holds nothing of the old record.
  EXPECT_FALSE(shape->fill.has_value());
  EXPECT_EQ(shape->geometry.kind, Geometry::Kind::Line);
}

TEST(FrameWraps, EmptyAndFilledFrames) {
  // Clipping, transforming and setting a parent add no group to an empty frame, as there is
  // nothing to act on. A label has to be kept somewhere, so it makes a group even around no items.
  Frame empty = frame_new({10, 10});
  clip_frame(empty, Curve{});
  transform_frame(empty, Transform::scale(2, 2));
  set_frame_parent(empty, FrameParent{});
  EXPECT_EQ(layout(empty), "");
  group_frame_with_label(empty, 42);
  EXPECT_EQ(layout(empty), "g[]");
  EXPECT_EQ(empty.entries()[0].item.as_group().label, 42u);

  Frame f = frame_with(2, FrameKind::Hard, {30, 20});
  f.baseline = 15;
  const FrameItems* before = f.shared_items().get();
  // The outer frame keeps its size and baseline but turns soft, while the hard kind goes into the
  // group together with the same list, not a copy. The translation is held in the group's
  // transform, and the group itself sits at the origin.
  transform_frame(f, Transform::translate(1, 2));
  EXPECT_EQ(layout(f), "g[ss]");
  EXPECT_EQ(f.size, (Size{30, 20}));
  EXPECT_EQ(f.baseline, 15);
  EXPECT_EQ(f.kind, FrameKind::Soft);
  const GroupItem& g = f.entries()[0].item.as_group();
  EXPECT_EQ(f.entries()[0].pos, Point{});
  EXPECT_EQ(g.transform, Transform::translate(1, 2));
  EXPECT_EQ(g.frame.shared_items().get(), before);
  EXPECT_EQ(g.frame.kind, FrameKind::Hard);
  EXPECT_EQ(g.frame.baseline, 15);
}

TEST(FrameWraps, NonFiniteSizeIsABrokenInvariant) {
  double inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(frame_new({inf, 1}), support::InvariantFailure);
  try {
    frame_new({1, std::nan("")});
  } catch (const support::InvariantFailure& e) {
    EXPECT_STREQ(e.what(), "assertion failed: size.is_finite()");
  }
}

TEST(FrameResize, AlignedMoves) {
  struct Case {
    Size target;
    FixedAlignment x, y;
    Point moved;
  };
  // The move is the size difference weighted by the alignment: none for Start, half for Center,
  // all for End. Widening 100 to 120 gives 10 centred and 20 at the end; narrowing to 80 with End
  // gives -20, so content can land at negative positions.
  const Case cases[] = {
      {{100, 50}, FixedAlignment::Center, FixedAlignment::Center, {0, 0}},
      {{120, 50}, FixedAlignment::Center, FixedAlignment::Start, {10, 0}},
      {{120, 50}, FixedAlignment::End, FixedAlignment::Start, {20, 0}},
      {{80, 50}, FixedAlignment::End, FixedAlignment::Start, {-20, 0}},
      {{100, 70}, FixedAlignment::Start, FixedAlignment::Center, {0, 10}},
      {{100, 70}, FixedAlignment::Start, FixedAlignment::End, {0, 20}},
  };
  for (const Case& c : cases) {
    Frame f = frame_with(2);
    f.baseline = 40;
    Point applied = resize_frame_aligned(f, c.target, c.x, c.y);
    EXPECT_EQ(applied, c.moved);
    EXPECT_EQ(f.size, c.target);
    // The baseline follows the vertical move to stay on the same content: 40 becomes 50 when the
    // height grows from 50 to 70 with Center.
    EXPECT_EQ(f.entries()[1].pos, (Point{1 + c.moved.x, c.moved.y}));
    EXPECT_EQ(f.baseline, 40 + c.moved.y);
  }
}

TEST(FrameTags, RetainKeepsOnlyGroupsWithTags) {
  Frame tagged = frame_new({1, 1});
  push_frame_item(tagged, {}, frame_shape());
  push_frame_item(tagged, {}, frame_tag());
  Frame shapes_only = frame_with(2, FrameKind::Hard);
  Frame f = frame_new({10, 10});
  push_frame_item(f, {}, frame_shape());
  // GroupItem receives a copy of the frame, so tagged stays a second holder of the nested list.
  // Pruning inside the group has to copy that list before it removes the shape.
  push_frame_item(f, {}, FrameItem::group(GroupItem(tagged)));
  push_frame_item(f, {}, link());
  push_frame_item(f, {}, FrameItem::group(GroupItem(shapes_only)));
  push_frame_item(f, {3, 4}, frame_tag());
  retain_frame_tags(f.items_mut());
  EXPECT_EQ(layout(f), "g[T]T");
  EXPECT_EQ(f.entries()[1].pos, (Point{3, 4}));
  EXPECT_EQ(layout(tagged), "sT");  // the shared original is untouched
}

TEST(FrameRegions, MayProgress) {
  // Progress needs a waiting backlog entry or a last height that differs from the present one. At
  // height 20, a missing last or a last of 20 gives false; a last of 30 or a backlog of 5 gives
  // true.
  EXPECT_FALSE(regions_may_progress({{10, 20}, {}, std::nullopt, 20, {}}));
  EXPECT_FALSE(regions_may_progress({{10, 20}, {}, 20.0, 20, {}}));
  EXPECT_TRUE(regions_may_progress({{10, 20}, {}, 30.0, 20, {}}));
  EXPECT_TRUE(regions_may_progress({{10, 20}, {5}, std::nullopt, 20, {}}));
}

TEST(FrameRegions, NextTakesTheBacklogThenRepeatsTheLastHeight) {
  Regions r = regions_of(LayoutRegion{{10, 20}, {true, false}});
  EXPECT_EQ(r.full, 20);
  EXPECT_TRUE(r.expand.x);
  EXPECT_FALSE(r.next_height());
  r.backlog = {5};
  r.last = 7;
  r.size.y = 3;  // partly filled
  EXPECT_EQ(r.next_height(), 5);
  // The backlog entry replaces both size.y and full, so the 3 left in the old region is not
  // carried over.
  r.next();
  EXPECT_EQ(r.size.y, 5);
  EXPECT_EQ(r.full, 5);
  EXPECT_EQ(r.next_height(), 7);
  r.next();
  r.next();
  EXPECT_EQ(r.size.y, 7);
  EXPECT_TRUE(r.backlog.empty());
}

TEST(FrameStroke, FixedFromTheDefault) {
  using Dash = std::optional<DashPattern<double>>;
  auto array_of = [](const DashPattern<double, double>& d) {
    return std::vector<double>(d.array.begin(), d.array.end());
  };
  FixedStroke plain = fix_stroke(AbsStroke{}, default_fixed_stroke());
  EXPECT_TRUE(paint_eq(plain.paint, Paint::black()));
  EXPECT_EQ(plain.thickness, 1 * kPt);
  EXPECT_EQ(plain.cap, LineCap::Butt);
  EXPECT_EQ(plain.join, LineJoin::Miter);
  EXPECT_FALSE(plain.dash.has_value());
  EXPECT_EQ(plain.miter_limit, 4.0);

  // A dot has no length of its own and resolves to the stroke's thickness: 3 pt here, and 1 pt
  // further down where the thickness comes from the default.
  AbsStroke dashed;
  dashed.thickness = Smart<double>::of(3 * kPt);
  dashed.dash = Smart<Dash>::of(
      DashPattern<double>{{DashLength<double>::dot(), DashLength<double>::of(2 * kPt)}, 1});
  FixedStroke fixed = fix_stroke(dashed, default_fixed_stroke());
  ASSERT_TRUE(fixed.dash);
  EXPECT_EQ(array_of(*fixed.dash), (std::vector<double>{3 * kPt, 2 * kPt}));
  EXPECT_EQ(fixed.dash->phase, 1);

  AbsStroke default_width;
  default_width.dash = Smart<Dash>::of(DashPattern<double>{{DashLength<double>::dot()}, 0});
  EXPECT_EQ(array_of(*fix_stroke(default_width, default_fixed_stroke()).dash),
            (std::vector<double>{1 * kPt}));
  // A dash set to nullopt is an explicit choice of no dash and wins over the default; an untouched
  // dash is auto and inherits the default pattern.
  AbsStroke no_dash;
  no_dash.dash = Smart<Dash>::of(std::nullopt);
  FixedStroke with_dash = default_fixed_stroke();
  with_dash.dash = DashPattern<double, double>{{5}, 0};
  EXPECT_FALSE(fix_stroke(no_dash, with_dash).dash.has_value());
  EXPECT_TRUE(fix_stroke(AbsStroke{}, with_dash).dash.has_value());
}

TEST(FrameHash, LazyByteHashIsTheSameCachedOrNot) {
  auto data = byte_vector({1, 2, 3});
  // The first call leaves a hash in data->hash, so the second starts with a filled cell. Both must
  // feed the hasher alike, or equal data would hash differently depending on earlier use.
  Hasher fresh;
  lazy_hash_value(*data, fresh);
  ASSERT_TRUE(data->hash.get().has_value());
  Hasher cached;
  lazy_hash_value(*data, cached);
  EXPECT_EQ(fresh.finish(), cached.finish());
  auto other = byte_vector({1, 2, 3});
  Hasher same;
  lazy_hash_value(*other, same);
  EXPECT_EQ(same.finish(), cached.finish());
}
