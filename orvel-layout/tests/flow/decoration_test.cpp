/*
 * Checks the arithmetic of box insets, inner sizes, clip curves and backgrounds, and the splitting
 * of a block's height over regions. Frames holding one shape at the origin make moves visible,
 * since whatever shifts the content shows in the position of that entry. Sides are given as a
 * ratio and an absolute part, in that order. The height checks need no frame, as the split works
 * on numbers alone.
 */
#include "orvel-layout/flow/decoration.h"

#include <gtest/gtest.h>

#include "orvel-layout/flow/block_height.h"
#include "orvel-library/layout/frame_item.h"

namespace orvel::layout {
namespace {

using namespace orvel::library;

Frame with_shape(Size size) {
  Frame f(size);
  push_frame_item(f, {}, FrameItem::shape(make_rc<Shape>()));
  return f;
}

ResolvedSides sides(AbsRel l, AbsRel t, AbsRel r, AbsRel b) { return {l, t, r, b}; }

TEST(BoxDecoration, GrowingByTheInsetMovesTheContent) {
  Frame f = with_shape({100, 50});
  // With 10 on each side the size becomes 100 + 20 by 50 + 20, and the content is pushed to (10,
  // 10).
  grow_by_inset(f, ResolvedSides::splat({0, 10}));
  EXPECT_EQ(f.size, (Size{120, 70}));
  EXPECT_EQ(f.entries()[0].pos, (Point{10, 10}));

  Frame g = with_shape({100, 50});
  // Ratios refer to the grown size, not the old one: 100 / (1 - 0.2) = 125, and the left inset is
  // 0.1 * 125 = 12.5.
  grow_by_inset(g, sides({0.1, 0}, {}, {0.1, 0}, {}));
  EXPECT_DOUBLE_EQ(g.size.x, 125);
  EXPECT_DOUBLE_EQ(g.entries()[0].pos.x, 12.5);
  EXPECT_EQ(g.size.y, 50);

  // Shrinking is the inverse.
  EXPECT_EQ(shrink_by_inset({120, 70}, ResolvedSides::splat({0, 10})), (Size{100, 50}));
  // Ratios of 0.9 together still leave a tenth for the content. At a sum of 1 nothing is left, and
  // growing would divide by 1 - 1 = 0.
  EXPECT_TRUE(inset_ratios_fit(sides({0.4, 0}, {}, {0.5, 0}, {})));
  EXPECT_FALSE(inset_ratios_fit(sides({0.5, 0}, {}, {0.5, 0}, {})));
}

TEST(BoxDecoration, InnerSizeAndExpansion) {
  LayoutRegion auto_both = resolve_box_inner_size(Smart<Rel>::auto_(), Sizing::auto_(),
                                                  ResolvedSides::splat({0, 5}), StyleChain(),
                                                  {100, 50});
  EXPECT_EQ(auto_both.size, (Size{90, 40}));
  EXPECT_FALSE(auto_both.expand.x);
  EXPECT_FALSE(auto_both.expand.y);
  // Half of an infinite width is no width, and set widths expand.
  LayoutRegion half = resolve_box_inner_size(Smart<Rel>::of(Rel{{}, {0.5}}),
                                             Sizing::of_fr(Fr{1}), {}, StyleChain(),
                                             {INFINITY, 50});
  // The fractional height takes the full 50 on offer.
  EXPECT_EQ(half.size, (Size{0, 50}));
  EXPECT_TRUE(half.expand.x);
  EXPECT_TRUE(half.expand.y);
}

TEST(BoxDecoration, ClipCurveRadiusIsClampedToHalfTheSmallerSide) {
  // A radius of ratio 1 is cut to min(100, 40) / 2 = 20, so the curve starts 20 along the top
  // edge.
  Curve c = rounded_clip_curve({100, 40}, ResolvedCorners::splat({1.0, 0}), {}, {});
  ASSERT_FALSE(c.items.empty());
  EXPECT_EQ(c.items[0].kind, CurveItem::Kind::Move);
  EXPECT_EQ(c.items[0].p[0], (Point{20, 0}));

  // Without radius, a rectangle of the enlarged size, shifted by the outset.
  Curve r = rounded_clip_curve({100, 40}, {}, {}, ResolvedSides::splat({0, 5}));
  EXPECT_EQ(r.items[0].p[0], (Point{-5, -5}));
  EXPECT_EQ(r.items[1].p[0], (Point{105, -5}));
  EXPECT_EQ(r.items[2].p[0], (Point{105, 45}));
}

TEST(BoxDecoration, BackgroundGrowsByTheOutsetAndStaysBehind) {
  Frame f = with_shape({100, 50});
  // The background goes in at index 0, beneath the content. It reaches 5 past each edge, 100 + 10
  // by 50 + 10, while the frame keeps its own size.
  add_rect_background(f, Paint::black(), {}, ResolvedSides::splat({0, 5}), {});
  EXPECT_EQ(f.size, (Size{100, 50}));
  ASSERT_EQ(f.item_count(), 2u);
  const FrameEntry& bg = f.entries()[0];
  EXPECT_EQ(bg.pos, (Point{-5, -5}));
  EXPECT_EQ(bg.item.as_shape().geometry.rect, (Size{110, 60}));
  EXPECT_TRUE(bg.item.as_shape().fill.has_value());
}

TEST(BlockHeight, SpreadsOverTheRegions) {
  BlockHeights three = distribute_block_height(250, 100, {100, 100}, std::nullopt);
  EXPECT_EQ(three.first, 100);
  EXPECT_EQ(three.backlog, (std::vector<double>{100, 50}));

  // No repeating region follows, so the last one takes the remaining 400 even though it is 100
  // tall.
  BlockHeights over = distribute_block_height(500, 100, {100}, std::nullopt);
  EXPECT_EQ(over.backlog, (std::vector<double>{400}));

  // A height below zero stays whole in the first piece, although further regions are on offer.
  BlockHeights negative = distribute_block_height(-5, 100, {100}, 100.0);
  EXPECT_EQ(negative.first, -5);
  EXPECT_TRUE(negative.backlog.empty());
}

TEST(BlockHeight, StopsOverTinyOrEndlessRegions) {
  // Only a vanishing repeating region is left: one piece takes the rest.
  BlockHeights tiny = distribute_block_height(100, 0, {}, 0.00001);
  EXPECT_EQ(tiny.backlog.size(), 1u);
  EXPECT_NEAR(tiny.first + tiny.backlog[0], 100, 1e-3);

  // Taking 10 off 1e300 leaves the same double, so the rest cannot run out. The piece limit ends
  // the split, and the last piece carries what is left.
  BlockHeights huge = distribute_block_height(1e300, 10, {}, 10.0);
  EXPECT_EQ(huge.backlog.size() + 1, kMaxBlockPieces);
  EXPECT_GT(huge.backlog.back(), 1e299);
}

}  // namespace
}  // namespace orvel::layout
