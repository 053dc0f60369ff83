// Blocks in flows: their layouts, decoration, spacing around them, sticky
// blocks and the child caches.
#include <gtest/gtest.h>

#include "flow_fixture.h"
#include "orvel-layout/flow/block.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/hide.h"
#include "orvel-layout/inline/modifiers.h"

namespace orvel::layout {
namespace {

using namespace testing;

// A block without a body has only the size that `set` gives it. `set` runs last, so it can also
// replace the body.
Value block_elem(std::optional<Value> body, std::function<void(BlockElem&)> set = {}) {
  BlockElem b;
  if (body) b.body = BlockBody(BlockContents(ContentValue{*body}));
  if (set) set(b);
  return make_content(std::move(b));
}
// Bare numbers in these tests are raw units, 127 to the point; this helper takes points.
Rel block_pt_rel(double pt) { return Rel{Length::pt(pt), {}}; }

// Items of a kind anywhere in the frame, groups included.
size_t count_items(const Frame& f, FrameItem::Kind kind) {
  size_t n = 0;
  for (const FrameEntry& e : f.entries()) {
    if (e.item.kind() == kind) ++n;
    // A child's frame may sit in its parent as a group, so a count of the top level alone would
    // miss what it holds. A group is itself counted first when groups are what is asked for.
    if (e.item.kind() == FrameItem::Kind::Group) n += count_items(e.item.as_group().frame, kind);
  }
  return n;
}

TEST(BlockLayout, StrokeSidesResolve) {
  // The left side is set to none, the right is never set, and the top has a paint but no
  // thickness. The first two must both come out without a stroke.
  SidesStroke s;
  s.left = SideStroke::none();
  LengthStroke painted;
  painted.paint = Smart<Paint>::of(Paint::black());
  s.top = SideStroke::of(painted);
  FixedSides fixed = resolve_sides_stroke(s, StyleChain());
  EXPECT_FALSE(fixed.left);
  EXPECT_FALSE(fixed.right);
  ASSERT_TRUE(fixed.top);
  EXPECT_EQ(fixed.top->thickness, 127);  // 1pt from the default stroke
}

TEST(BlockLayout, InsetGrowsTheFrameAndBackgroundsGoBehind) {
  FlowEnv env;
  Value b = block_elem(std::nullopt, [](BlockElem& e) {
    e.width = Smart<Rel>::of(Rel{Length{100, 0}, {}});
    e.height = Sizing::of_rel(Rel{Length{50, 0}, {}});
    e.inset = SidesRel::splat(OptRel{Rel{Length{10, 0}, {}}});
    e.fill = OptionalPaint(Paint::black());
  });
  auto f = lay_out_single_block(b, env.engine, Locator{}, StyleChain(),
                                LayoutRegion{{1000, 1000}, {}});
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f->size, (Size{100, 50}));  // the inset lies inside the size
  // A hard frame is kept as one group by its parent, where a soft one may be dissolved into the
  // parent's list.
  EXPECT_EQ(f->kind, FrameKind::Hard);
  // There is no body, so the one item is the background.
  ASSERT_EQ(f->item_count(), 1u);
  EXPECT_EQ(f->entries()[0].item.kind(), FrameItem::Kind::Shape);
}

TEST(BlockLayout, FullInsetRatiosAndEndlessHeightsFail) {
  FlowEnv env;
  // Two halves make exactly 100%, the lowest sum that has to fail, as no width would be left for
  // the body. The span set here must come back with the error.
  Value wide = with_span(block_elem(std::nullopt, [](BlockElem& e) {
                           SidesRel in;
                           in.left = OptRel{Rel{{}, {0.5}}};
                           in.right = OptRel{Rel{{}, {0.5}}};
                           e.inset = in;
                         }),
                         3);
  auto r = lay_out_single_block(wide, env.engine, Locator{}, StyleChain(),
                                LayoutRegion{{100, 100}, {}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error()[0].message.str(), "inset ratios must add up to less than 100%");
  EXPECT_EQ(r.error()[0].span, 3u);

  // An infinite height could never be shared out over regions, so it has to be an error and not an
  // endless run of frames.
  Value endless = block_elem(std::nullopt, [](BlockElem& e) {
    e.height = Sizing::of_rel(Rel{Length{INFINITY, 0}, {}});
  });
  Regions open{{100, 100}, {}, std::nullopt, 100, {}};
  auto h = lay_out_breakable_block(endless, env.engine, Locator{}, StyleChain(), open);
  ASSERT_FALSE(h.ok());
  EXPECT_EQ(h.error()[0].message.str(), "block height must be finite");
}

TEST(BlockLayout, ABreakableHeightSpreadsOverRegions) {
  FlowEnv env;
  // The ratio counts against the full height of 100, which makes 250: two whole regions and 50 in
  // the third. With no body, no width and no expansion the frames are 0 wide.
  Value b = block_elem(std::nullopt, [](BlockElem& e) { e.height = Sizing::of_rel(Rel{{}, {2.5}}); });
  Regions three{{500, 100}, {100, 100}, std::nullopt, 100, {}};
  auto frames = lay_out_breakable_block(b, env.engine, Locator{}, StyleChain(), three);
  ASSERT_TRUE(frames.ok());
  ASSERT_EQ(frames->size(), 3u);
  EXPECT_EQ((*frames)[0].size, (Size{0, 100}));
  EXPECT_EQ((*frames)[1].size, (Size{0, 100}));
  EXPECT_EQ((*frames)[2].size, (Size{0, 50}));
}

TEST(BlockLayout, ContentBodiesGoThroughRegionLayout) {
  FlowEnv env;
  Value b = block_elem(par("a b c d e"), [](BlockElem& e) {
    e.inset = SidesRel::splat(OptRel{block_pt_rel(1)});
  });
  auto f = lay_out_single_block(b, env.engine, Locator{}, StyleChain(),
                                LayoutRegion{{200 * 127, 500 * 127}, {}});
  ASSERT_TRUE(f.ok());
  // Two lines with one gap of 0.65em between them at 11pt, and the inset of 1pt both above and
  // below.
  EXPECT_DOUBLE_EQ(f->size.y, 2 * kLine + 0.65 * 11 * 127 + 2 * 127);
}

TEST(BlockFlow, SpacingAroundBlocks) {
  FlowEnv env;
  auto sized = [](double h) {
    return block_elem(std::nullopt, [h](BlockElem& e) { e.height = Sizing::of_rel(block_pt_rel(h)); });
  };
  // A failed layout gives -1, a height no expectation below can match, so the test goes on without
  // reading a missing frame.
  auto layout = [&](Value content) {
    auto r = lay_out_single_frame(env.engine, ContentValue{content}, Locator{}, StyleChain(),
                                  LayoutRegion{{100 * 127, 500 * 127}, {}});
    EXPECT_TRUE(r.ok());
    return r.ok() ? r->size.y : -1.0;
  };
  // Automatic spacing is the paragraph spacing, 1.2em.
  EXPECT_DOUBLE_EQ(layout(seq({sized(10), sized(10)})), 20 * 127 + 1.2 * 11 * 127);
  // A set `above` of 3pt is weaker than the automatic below (weakness 3
  // against 4) and replaces it.
  Value three = block_elem(std::nullopt, [](BlockElem& e) {
    e.height = Sizing::of_rel(block_pt_rel(10));
    e.above = Smart<Spacing>::of(Spacing::of_rel(block_pt_rel(3)));
  });
  // 10 + 3 + 10: the automatic 13.2pt is gone altogether, not added to the 3pt. Spacing before the
  // first block and after the last adds nothing here.
  EXPECT_DOUBLE_EQ(layout(seq({sized(10), three})), 23 * 127);
}

TEST(BlockFlow, AFractionalBlockTakesTheFreeSpace) {
  FlowEnv env;
  // The block gets what the sized one leaves, 100 - 10 = 90pt. The region does not ask for
  // expansion, so only the fraction can make the frame 100pt tall.
  Value fr = block_elem(std::nullopt, [](BlockElem& e) {
    e.height = Sizing::of_fr(Fr{1});
    e.above = Smart<Spacing>::of(Spacing::of_rel(block_pt_rel(0)));
    e.below = Smart<Spacing>::of(Spacing::of_rel(block_pt_rel(0)));
  });
  Value sized = block_elem(std::nullopt, [](BlockElem& e) {
    e.height = Sizing::of_rel(block_pt_rel(10));
    e.above = Smart<Spacing>::of(Spacing::of_rel(block_pt_rel(0)));
  });
  auto r = lay_out_single_frame(env.engine, ContentValue{seq({fr, sized})}, Locator{},
                                StyleChain(), LayoutRegion{{100 * 127, 100 * 127}, {}});
  ASSERT_TRUE(r.ok());
  EXPECT_DOUBLE_EQ(r->size.y, 100 * 127);
}

TEST(BlockFlow, AStickyBlockMovesWithWhatFollows) {
  FlowEnv env;
  auto sized = [](double h, bool sticky) {
    return block_elem(std::nullopt, [h, sticky](BlockElem& e) {
      e.height = Sizing::of_rel(block_pt_rel(h));
      // Unbreakable, so that the last block cannot put a part of itself into the 10pt left over in
      // the first region.
      e.breakable = false;
      e.sticky = sticky;
      e.above = Smart<Spacing>::of(Spacing::of_rel(block_pt_rel(0)));
      e.below = Smart<Spacing>::of(Spacing::of_rel(block_pt_rel(0)));
    });
  };
  // The first two blocks fit into 50pt with 10pt to spare, but the third needs 20pt. The sticky
  // one goes along with it, giving 30 and 10 + 20; without stickiness it would be 40 and 20.
  Regions two{{100 * 127, 50 * 127}, {50 * 127}, std::nullopt, 50 * 127, {}};
  auto frames = lay_out_into_regions_entry(
      env.engine, ContentValue{seq({sized(30, false), sized(10, true), sized(20, false)})},
      Locator{}, StyleChain(), two);
  ASSERT_TRUE(frames.ok());
  ASSERT_EQ(frames->size(), 2u);
  EXPECT_DOUBLE_EQ((*frames)[0].size.y, 30 * 127);
  EXPECT_DOUBLE_EQ((*frames)[1].size.y, 30 * 127);
}

TEST(BlockFlow, ChildSlotsHitAndTheExpansionRuleSharesTheMemo) {
  FlowEnv env;
  SingleBlockChild child;
  Value b = block_elem(par("a b"));
  // The child keeps only a pointer to the block, so `b` has to outlive it.
  child.elem = &b;
  // Only the difference is compared, since earlier layouts may already have been counted in the
  // log.
  int before = stand_in_log().paragraphs;
  LayoutRegion plain{{100 * 127, 100 * 127}, {false, false}};
  LayoutRegion tall{{100 * 127, 100 * 127}, {false, true}};
  ASSERT_TRUE(lay_out_block_child(child, env.engine, plain).ok());
  ASSERT_TRUE(lay_out_block_child(child, env.engine, plain).ok());
  // The second call asked for the same region, so the child's own slot could answer it.
  EXPECT_TRUE(child.cache.holds(layout_region_key(plain)));
  // Not alone: the vertical flag is cleared before the memo, so another
  // slot key finds the same memo entry.
  ASSERT_TRUE(lay_out_block_child(child, env.engine, tall).ok());
  EXPECT_TRUE(child.cache.holds(layout_region_key(tall)));
  // Three calls and one paragraph laid out: the slot answered the second and the memo the third.
  EXPECT_EQ(stand_in_log().paragraphs, before + 1);

  // Not alone, the block keeps to its content's height.
  auto f = lay_out_block_child(child, env.engine, tall);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f->size.y, kLine);
}

// A block spilled over many regions is asked for its pieces once a region:
// each time the stored list itself comes back, not a copy of all pieces.
TEST(BlockFlow, ABreakableChildHandsOutItsStoredPieces) {
  FlowEnv env;
  Value b = block_elem(std::nullopt, [](BlockElem& e) {
    e.height = Sizing::of_rel(block_pt_rel(20));
    e.breakable = true;
  });
  BreakableBlockChild child;
  child.elem = &b;
  // Each region is 1pt tall and the last one repeats, so a block of 20pt makes 20 pieces.
  Regions pages{{500, 127}, {}, 127.0, 127, {true, true}};
  const auto& pieces = lay_out_breakable_child(child, env.engine, pages);
  ASSERT_TRUE(pieces.ok());
  EXPECT_EQ(pieces->size(), 20u);
  // Comparing addresses tells the stored list from an equal copy. `pieces` is a reference too, so
  // it depends on the child keeping its list in place.
  EXPECT_EQ(&lay_out_breakable_child(child, env.engine, pages), &pieces);
}

// A block's place is part of its stored layout: the same block at another
// locator, or under another link, is laid out anew; a fresh child at a
// place laid out before finds the stored layout.
TEST(BlockFlow, EachPlaceOfABlockIsItsOwnLayout) {
  FlowEnv env;
  Value b = block_elem(par("a b"));
  // The places below keep the address of this link, so it is declared before them and outlives
  // them.
  const LocatorLink link(Locator{Hash128{3, 4}, nullptr});
  // The second and third place share a hash and differ only in the link; the third and fourth
  // share the link and differ only in the hash. A key that left out either part would mix two of
  // them up.
  const std::vector<Locator> places = {
      {}, {Hash128{1, 2}, nullptr}, {Hash128{1, 2}, &link}, {Hash128{}, &link}};
  const LayoutRegion region{{100 * 127, 100 * 127}, {false, false}};
  auto lay_out_at = [&](const Locator& place) {
    // A new child starts with an empty slot, so a repeated place can be answered only by the store
    // that children share.
    SingleBlockChild child;
    child.elem = &b;
    child.locator = place;
    return lay_out_block_child(child, env.engine, region).ok();
  };
  const int before = stand_in_log().paragraphs;
  for (const Locator& place : places) ASSERT_TRUE(lay_out_at(place));
  EXPECT_EQ(stand_in_log().paragraphs, before + static_cast<int>(places.size()));
  for (const Locator& place : places) ASSERT_TRUE(lay_out_at(place));
  // The second round adds nothing to the count: every place finds its own layout from the first.
  EXPECT_EQ(stand_in_log().paragraphs, before + static_cast<int>(places.size()));
}

// A block inside a link is laid out unlinked and gets the link over its
// whole frame: a block nested in it does not link its part again.
TEST(BlockFlow, ABlockInALinkCarriesTheLinkOnce) {
  FlowEnv env;
  // The inner block inherits the link style from the outer one, so it would add a second link if
  // it did not leave that to its parent.
  Value outer = block_elem(seq({block_elem(par("a b")), par("c d")}));
  Styles linked;
  linked.push_back(link_current_property(Destination{}));
  LayoutRegion region{{100 * 127, 100 * 127}, {}};

  SingleBlockChild single;
  single.elem = &outer;
  single.styles = StyleChain(linked);
  auto f = lay_out_block_child(single, env.engine, region);
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(count_items(*f, FrameItem::Kind::Link), 1u);
  // The link comes last in the list, after the content it covers, and its area is the whole frame
  // and not just the text.
  ASSERT_EQ(f->entries().back().item.kind(), FrameItem::Kind::Link);
  EXPECT_EQ(f->entries().back().item.as_link().area, f->size);

  // Split over two regions, every piece carries the link once.
  BreakableBlockChild breakable;
  breakable.elem = &outer;
  breakable.styles = StyleChain(linked);
  // The first region is one unit taller than a line, so the inner block fits there and the second
  // paragraph has to go on to the next.
  Regions two{{100 * 127, kLine + 1}, {100 * 127}, std::nullopt, kLine + 1, {}};
  auto pieces = lay_out_breakable_child(breakable, env.engine, two);
  ASSERT_TRUE(pieces.ok());
  ASSERT_EQ(pieces->size(), 2u);
  for (const Frame& piece : *pieces) EXPECT_EQ(count_items(piece, FrameItem::Kind::Link), 1u);
}

TEST(BlockFlow, AHiddenBlockKeepsItsSizeAndDrawsNothing) {
  FlowEnv env;
  // The fill would add a shape of its own, so the count of zero below covers the background as
  // well as the body.
  Value b = block_elem(par("a b"), [](BlockElem& e) { e.fill = OptionalPaint(Paint::black()); });
  Styles hidden;
  hidden.push_back(hide_hidden_property(true));
  SingleBlockChild child;
  child.elem = &b;
  child.styles = StyleChain(hidden);
  auto f = lay_out_block_child(child, env.engine, LayoutRegion{{100 * 127, 100 * 127}, {}});
  ASSERT_TRUE(f.ok());
  // Hiding takes away the drawing only: the block is still as tall as its one line, so what
  // follows it stays in place.
  EXPECT_EQ(f->size.y, kLine);
  EXPECT_EQ(count_items(*f, FrameItem::Kind::Shape), 0u);
}

}  // namespace
}  // namespace orvel::layout
