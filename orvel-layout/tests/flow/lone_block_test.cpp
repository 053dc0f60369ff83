// A nested flow of one unbreakable block: laid out without composing, it
// must give what composition gives (a page's flow composes every block and
// serves as the reference), and its block stays a layout level of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "flow_fixture.h"
#include "orvel-layout/shapes/frame_hash.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/visualize/paint.h"

namespace orvel::layout {
namespace {

using namespace testing;

// What the stand-in block body draws, and the places and regions it was
// laid out in.
struct BodyStandIn {
  // The test sets size and baseline before a layout; each draw appends to places and regions, so
  // equal indexes in the two belong to the same draw.
  Size size;
  std::optional<double> baseline;
  std::vector<Hash128> places;
  std::vector<LayoutRegion> regions;
};
// The layouters are passed by address and get no argument that carries the test case, so the
// case's settings and their records meet in this one static object.
BodyStandIn& stand_in_body() {
  static BodyStandIn body;
  return body;
}

SourceResult<Frame> draw_stand_in_body(const ContentValue&, EngineContext&, const Locator& locator,
                                       StyleChain, const LayoutRegion& region) {
  BodyStandIn& body = stand_in_body();
  // A locator can point at a link owned by its caller, so a hash of the resolved place is kept,
  // which can still be compared once the layout has returned.
  body.places.push_back(locator_resolution_hash(locator));
  body.regions.push_back(region);
  Frame f(body.size);
  f.baseline = body.baseline;
  // The offset from the corner gives the frame an item to compare even when the body's size is
  // zero.
  push_frame_item(f, {1, 2}, FrameItem::shape(make_rc<Shape>()));
  return f;
}

// The same body for a block that lays out over regions: the regions'
// expansion reaches it.
SourceResult<std::vector<Frame>> draw_stand_in_body_over(const ContentValue& captured,
                                                         EngineContext& engine,
                                                         const Locator& locator, StyleChain styles,
                                                         const Regions& regions) {
  // Only the current size and the expansion are carried over; one frame comes back however many
  // regions follow.
  LayoutRegion first{regions.size, regions.expand};
  LW_TRY(Frame f, draw_stand_in_body(captured, engine, locator, styles, first));
  std::vector<Frame> frames;
  frames.push_back(std::move(f));
  return frames;
}

// Lays out the captured content from within the block's own layout, which puts one more region
// layout below the block.
SourceResult<Frame> lay_out_captured(const ContentValue& captured, EngineContext& engine,
                                     const Locator& locator, StyleChain styles,
                                     const LayoutRegion& region) {
  return lay_out_single_frame(engine, captured, locator, styles, region);
}

enum class Body { Single, OverRegions };

Value lone_block(Body body, bool decorated) {
  const ContentValue nothing{empty_content()};
  Value v = body == Body::Single ? block_with_single_layouter(nothing, &draw_stand_in_body)
                                 : block_with_multi_layouter(nothing, &draw_stand_in_body_over);
  // Both constructors must yield a BlockElem for this cast to hold.
  auto& b = static_cast<BlockElem&>(*make_content_unique(v));
  // The flow under test is one unbreakable block, so this is set for both kinds of body.
  b.breakable = false;
  if (decorated) {
    b.fill = std::optional<Paint>(Paint::black());
    // With 127 units to the point, 3pt is 381 units on each side, while the sizes in the cases
    // below are given in bare units.
    b.inset = SidesRel::splat(OptRel{Rel{Length::pt(3), {}}});
  }
  return v;
}

// Lays out each case twice from equal inputs, as a nested flow and as a page's flow, and compares
// the frames as well as what the body recorded.
TEST(LoneBlockFlow, PlacesItsBlockAsCompositionDoes) {
  using H = HorizontalAlignment;
  using V = VerticalAlignment;
  struct Case {
    const char* name;
    Size body;
    std::optional<double> baseline;
    Alignment align;
    Size region;
    // Differs from the region's height only where earlier content has used part of it: 60 left of
    // 100.
    double full;
    Axes<bool> expand;
    bool decorated;
    Body kind = Body::Single;
  };
  // NaN is unequal even to itself, so the recorded regions are compared by key at the end rather
  // than by their numbers.
  const double nan = std::nan("");
  // The slack is what alignment shares out: a 50 by 20 body in a 200 by 100 region leaves 150
  // across and 80 down, so centring it across puts 75 on either side. Endless, negative and NaN
  // sizes check that both ways agree where this arithmetic degenerates.
  const Case cases[] = {
      {"at the start, with a baseline", {50, 20}, 15, Alignment::both(H::Start, V::Top),
       {200, 100}, 100, {false, false}, false},
      {"centred in an expanding width", {50, 20}, 15, Alignment::both(H::Center, V::Horizon),
       {200, 100}, 100, {true, false}, false},
      {"at the end of an expanding region", {50, 20}, 15, Alignment::both(H::End, V::Bottom),
       {200, 100}, 100, {true, true}, false},
      {"below earlier content of its region", {50, 20}, 15, Alignment::both(H::Center, V::Bottom),
       {200, 60}, 100, {true, true}, true},
      {"laid out over regions, expanding", {50, 20}, 15, Alignment::both(H::Center, V::Bottom),
       {200, 100}, 100, {true, true}, false, Body::OverRegions},
      {"laid out over regions", {50, 20}, 15, Alignment::both(H::Start, V::Horizon),
       {200, 100}, 100, {false, false}, true, Body::OverRegions},
      {"larger than its region", {300, 150}, std::nullopt, Alignment::both(H::Center, V::Bottom),
       {200, 100}, 100, {false, false}, false},
      {"empty in an endless region", {0, 0}, std::nullopt, Alignment::both(H::End, V::Horizon),
       {INFINITY, INFINITY}, INFINITY, {false, false}, false},
      {"in an endless height", {50, 20}, 4, Alignment::both(H::Right, V::Top),
       {200, INFINITY}, INFINITY, {true, false}, true},
      {"with a negative size", {-10, -5}, -2, Alignment::both(H::Center, V::Horizon),
       {200, 100}, 100, {false, true}, false},
      {"in a height that is not a number", {50, 20}, 15, Alignment::both(H::End, V::Bottom),
       {200, nan}, nan, {false, false}, true},
      {"decorated, in a shrinking region", {50, 20}, 15, Alignment::both(H::Left, V::Bottom),
       {40, 10}, 10, {false, false}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FlowEnv env;
    // The static body outlives a case, so its records are emptied here; otherwise the second case
    // would find four places instead of two.
    stand_in_body() = {c.body, c.baseline, {}, {}};
    const Value block = lone_block(c.kind, c.decorated);
    Styles aligned;
    aligned.push_back(make_property(element_record<AlignElem>(), 0, c.align, kDetachedSpan));
    const StyleChain styles(aligned);
    // The pair holds the block's address, so the block has to outlive both layouts.
    const std::vector<ContentStylePair> pairs = {{&block, styles}};
    const Regions regions{c.region, {}, std::nullopt, c.full, c.expand};
    auto lay_out = [&](FlowMode mode) {
      // Each run builds its splitter anew from the same locator, so both start from the same state
      // and their recorded places can be expected to match.
      SplitLocator split(Locator{Hash128{5, 6}, nullptr});
      return gather_flow_items(env.engine, pairs, split, StyleChain(), regions, 1, Rel{}, mode);
    };
    // The order matters for the records: index 0 comes from the nested flow, index 1 from the
    // page's.
    auto lone = lay_out(FlowMode::Block);
    auto composed = lay_out(FlowMode::Root);
    ASSERT_TRUE(lone.ok());
    ASSERT_TRUE(composed.ok());
    ASSERT_EQ(lone->size(), 1u);
    ASSERT_EQ(composed->size(), 1u);
    const Frame& a = lone->front();
    const Frame& b = composed->front();
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.baseline, b.baseline);
    // Must stop the test on a mismatch, since the loop below indexes both frames by the first
    // one's count.
    ASSERT_EQ(a.item_count(), b.item_count());
    for (size_t i = 0; i < a.item_count(); ++i) EXPECT_EQ(a.entries()[i].pos, b.entries()[i].pos);
    // Goes beyond the outer positions compared above, which are checked separately so that a
    // shifted item is reported by its coordinates.
    EXPECT_EQ(frame_hash(a), frame_hash(b));
    // The block was laid out at the same place in the same region both times.
    const BodyStandIn& body = stand_in_body();
    // One draw per run is expected; with another count the indexes below would be out of range or
    // pair the wrong draws.
    ASSERT_EQ(body.places.size(), 2u);
    EXPECT_EQ(body.places[0], body.places[1]);
    EXPECT_EQ(layout_region_key(body.regions[0]), layout_region_key(body.regions[1]));
  }
}

// The block's own level counts towards the depth limit: content nested in
// it one region layout further meets the limit one level earlier.
TEST(LoneBlockFlow, ItsBlockIsALayoutLevel) {
  // Neighbouring depths pin the limit exactly: 69 must still succeed and 70 must fail. If the
  // block did not count as a level, 70 would pass as well.
  for (uint64_t outer_steps : {69u, 70u}) {
    FlowEnv env;
    // Starts the route as if that many levels already lay above, which spares building them from
    // nested content.
    NestingRoute deep(&env.tracked_route, std::nullopt, outer_steps);
    utils::Tracked<NestingRoute> handle(deep);
    // The engine keeps only the handle's address, so the handle and the route it tracks must live
    // until the layout returns.
    env.engine.route = &handle;
    const Value block =
        block_with_single_layouter(ContentValue{with_span(par("a"), 7)}, &lay_out_captured);
    auto r = lay_out_single_frame(env.engine, ContentValue{block}, Locator{}, StyleChain(),
                                  LayoutRegion{{100, 100}, {}});
    EXPECT_EQ(r.ok(), outer_steps == 69) << outer_steps;
    if (!r.ok()) {
      // Checking the message keeps some other failure at 70 from passing as the depth limit.
      EXPECT_EQ(r.error()[0].message.str(), "maximum layout depth exceeded");
    }
  }
}

}  // namespace
}  // namespace orvel::layout
