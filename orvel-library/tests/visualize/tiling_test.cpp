/*
 * Builds tilings through the native constructor and compares the printed value, or the error with
 * its position and hint, against literal text. A fake layout routine, reached through the engine's
 * routine table, returns a frame of a size the test picks and records the region, expansion and
 * styles it was called with. Both travel through file-level variables that the construction helper
 * resets, so a test must read the record before it builds its next tiling. Further tests cover the
 * cached frame hash, the debug text and the resolving of relative axes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/frame_hash.h"
#include "orvel-library/visualize/tiling.h"
#include "../foundations/value_makers.h"

namespace orvel::library {
namespace {

using testing::make_args;
using testing::outcome;

using orvel::library::testing::kPt;

// Stands in for the layout engine: the body lays out to `natural`, and
// what the tiling asked for is kept.
Size natural;
// The layout overwrites the first three fields on a call but adds to `calls`, so the count is per
// construction only because the helper resets the whole record.
struct Asked {
  Size region;
  Axes<bool> expand;
  bool styled = false;
  int calls = 0;
} asked;

// Ignores the body it is given: the frame's size comes from `natural`, which must be set before
// the constructor runs.
SourceResult<Frame> tiling_fake_layout(EngineContext&, const ContentValue&, const Locator&, StyleChain styles,
                                const LayoutRegion& region) {
  asked.region = region.size;
  asked.expand = region.expand;
  // Styles in the chain itself or a link to an outer chain both count, so only a bare, empty chain
  // leaves this false.
  asked.styled = styles.size() != 0 || styles.outer() != nullptr;
  ++asked.calls;
  Frame frame(natural);
  // A zero width gives a frame without items. Otherwise the square is entry 0, which the tests
  // below rely on when they look at the laid-out body.
  if (natural.x > 0) {
    auto square = make_rc<Shape>();
    square->geometry.kind = Geometry::Kind::Rect;
    square->geometry.rect = natural;
    push_frame_item(frame, {0, 0}, FrameItem::shape(std::move(square)));
  }
  return frame;
}

using orvel::library::testing::pt;
using orvel::library::testing::em;
using orvel::library::testing::pct;
using orvel::library::testing::pair;
Value triple(Value v) {
  EcoVec<Value> items;
  for (int i = 0; i < 3; ++i) items.push_back(v);
  return Value::array(std::move(items));
}
const Value kBody = Value::str(Str("x"));

// Sets the body's size and clears the record before the call. The engine and its routine table are
// locals, so the layout routine can be reached through them only until this returns.
SourceResult<Value> tiling(std::initializer_list<std::pair<const char*, Value>> items, Size body = {30 * kPt, 30 * kPt}) {
  natural = body;
  asked = {};
  Routines routines;
  routines.layout_frame = &tiling_fake_layout;
  EngineContext engine;
  engine.routines = &routines;
  return testing::call_native(*tiling_type_constructor(), make_args(items), &engine);
}

// The reference points into the record the result holds, so the result must outlive it; do not
// pass a temporary and keep the reference.
const TilingRecord& record(const SourceResult<Value>& r) {
  support::expect(r && r->is(ValueKind::Tiling), "a tiling");
  return *r->as_tiling();
}

// Ratio offsets are taken per axis of size plus spacing: 50 % of (20 + 10, 20 + 20) is (15pt,
// 20pt), while without spacing it is (10pt, 10pt).
TEST(TilingConstruct, ReadsSizeSpacingAndOffset) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<const char*, Value>> args;
    const char* repr;
  };
  const Case cases[] = {
      {"a square body sets the size", {{nullptr, kBody}}, "tiling((30pt, 30pt), ..)"},
      {"a negative size is kept", {{"size", pair(pt(-10), pt(10))}, {nullptr, kBody}}, "tiling((-10pt, 10pt), ..)"},
      {"cells may overlap", {{"spacing", pair(pt(-5), pt(0))}, {nullptr, kBody}},
       "tiling((30pt, 30pt), spacing: (-5pt, 0pt), ..)"},
      {"an offset ratio is of the size",
       {{"size", pair(pt(20), pt(20))}, {"offset", pair(pct(50), pct(50))}, {nullptr, kBody}},
       "tiling((20pt, 20pt), offset: (10pt, 10pt), ..)"},
      {"an offset ratio is of the size and spacing",
       {{"size", pair(pt(20), pt(20))},
        {"spacing", pair(pt(10), pt(20))},
        {"offset", pair(pct(50), pct(50))},
        {nullptr, kBody}},
       "tiling((20pt, 20pt), spacing: (10pt, 20pt), offset: (15pt, 20pt), ..)"},
      {"the last size wins", {{"size", pair(pt(5), pt(5))}, {"size", Value::auto_()}, {nullptr, kBody}},
       "tiling((30pt, 30pt), ..)"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(tiling(c.args)), c.repr) << c.what;
}

// In the expected texts an argument's value is at 10 plus its index, the unexpected argument at 20
// plus its index, and the call at 100. Several cases hold two faults at once, so the text shows
// which check runs first: reordering the checks in the constructor changes the result.
TEST(TilingConstruct, ChecksInOrder) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<const char*, Value>> args;
    // Matters for the first case, where no size is given and the empty body would have to supply
    // it. The error therefore points at the call and not at an argument.
    Size body;
    const char* error;
  };
  const Size square{30 * kPt, 30 * kPt};
  const Case cases[] = {
      {"an empty body", {{nullptr, kBody}}, {0, 0},
       "error: tile size must be non-zero @100 | try setting the size manually"},
      {"a zero size", {{"size", pair(pt(0), pt(10))}, {nullptr, kBody}}, square,
       "error: tile size must be non-zero and non-infinite @10"},
      {"a font-relative size", {{"size", pair(pt(10), em(1))}, {nullptr, kBody}}, square,
       "error: tile size must be absolute @10"},
      {"a font-relative spacing", {{"spacing", pair(em(1), pt(0))}, {nullptr, kBody}}, square,
       "error: tile spacing must be absolute @10"},
      {"a font-relative offset", {{"offset", pair(em(1), pt(0))}, {nullptr, kBody}}, square,
       "error: tile offset must not be font-relative @10"},
      {"a bad size before a bad spacing",
       {{"spacing", pair(em(1), pt(0))}, {"size", pair(pt(0), pt(1))}, {nullptr, kBody}}, square,
       "error: tile size must be non-zero and non-infinite @11"},
      {"an unexpected argument before any check",
       {{"size", pair(pt(0), pt(1))}, {"colour", pt(1)}, {nullptr, kBody}}, square,
       "error: unexpected argument: colour @21"},
      {"an earlier bad size fails even when a later one is good",
       {{"size", Value::str(Str("big"))}, {"size", pair(pt(10), pt(10))}, {nullptr, kBody}}, square,
       "error: expected array or auto, found string @10"},
      {"relative takes only its words", {{"relative", Value::str(Str("page"))}, {nullptr, kBody}}, square,
       "error: expected \"self\", \"parent\", or auto @10"},
      {"no body", {{"size", pair(pt(10), pt(10))}}, square, "error: missing argument: body @100"},
      {"three items", {{"spacing", triple(pt(1))}, {nullptr, kBody}}, square,
       "error: array must contain exactly two items @10 | the first item determines the value for the X "
       "axis and the second item the value for the Y axis"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(tiling(c.args, c.body)), c.error) << c.what;
}

// A step of zero or against the size's direction would make exporters
// write a pattern that viewers reject or loop on.
TEST(TilingConstruct, RefusesASpacingThatCancelsTheSize) {
  // The step on an axis is size plus spacing. 10 - 10 and -10 + 10 give 0, and 10 - 15 gives -5
  // against a positive size, so these are refused. -10 - 5 = -15 and 10 - 9 = 1 keep the size's
  // sign and pass.
  struct Case {
    Value size, spacing;
    const char* result;
  };
  const Case cases[] = {
      {pair(pt(10), pt(10)), pair(pt(-10), pt(0)), "error: tile spacing must not cancel the tile size @11"},
      {pair(pt(10), pt(10)), pair(pt(0), pt(-15)), "error: tile spacing must not cancel the tile size @11"},
      {pair(pt(-10), pt(10)), pair(pt(10), pt(0)), "error: tile spacing must not cancel the tile size @11"},
      {pair(pt(-10), pt(10)), pair(pt(0), pt(0)), "tiling((-10pt, 10pt), ..)"},
      {pair(pt(-10), pt(10)), pair(pt(-5), pt(0)), "tiling((-10pt, 10pt), spacing: (-5pt, 0pt), ..)"},
      {pair(pt(10), pt(10)), pair(pt(-9), pt(0)), "tiling((10pt, 10pt), spacing: (-9pt, 0pt), ..)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(tiling({{"size", c.size}, {"spacing", c.spacing}, {nullptr, kBody}})), c.result);
}

TEST(TilingConstruct, LaysTheBodyOutOnceWithDefaultStylesAlone) {
  auto fixed = tiling({{"size", pair(pt(10), pt(12))}, {nullptr, Value::none()}}, {0, 0});
  // A blank body still makes a tile when the size is given.
  EXPECT_EQ(outcome(fixed), "tiling((10pt, 12pt), ..)");
  // These checks read the record of the call above. A given size becomes the region, and expansion
  // stays off on both axes so the body is not told to fill it.
  EXPECT_EQ(asked.calls, 1);
  EXPECT_EQ(asked.region, (Size{10 * kPt, 12 * kPt}));
  EXPECT_EQ(asked.expand, (Axes<bool>{false, false}));
  EXPECT_FALSE(asked.styled);

  // The frame takes the given size and keeps the body as laid out.
  auto smaller = tiling({{"size", pair(pt(10), pt(10))}, {nullptr, kBody}});
  const TilingRecord& t = record(smaller);
  ASSERT_TRUE(t.frame);
  EXPECT_EQ(t.frame->size, (Size{10 * kPt, 10 * kPt}));
  // The 30pt square stays 30pt inside a 10pt frame: the frame is resized after layout, without
  // scaling its items.
  EXPECT_EQ(t.frame->entries()[0].item.as_shape().geometry.rect, (Size{30 * kPt, 30 * kPt}));

  // With no size given the region is unbounded on both axes, so the body is measured at its
  // natural size. This construction replaces the record the next line reads.
  EXPECT_TRUE(tiling({{nullptr, kBody}}));
  EXPECT_TRUE(std::isinf(asked.region.x) && std::isinf(asked.region.y));
}

TEST(TilingValue, HashesItsFrameOnceAndPrintsItsRecord) {
  auto a = tiling({{"relative", Value::str(Str("parent"))}, {nullptr, kBody}});
  auto b = tiling({{nullptr, kBody}}, {20 * kPt, 20 * kPt});
  const TilingRecord& t = record(a);
  // The hash slot is empty after construction and is filled by the first hash of the value, so
  // this check has to come before any hashing.
  EXPECT_FALSE(t.frame_hash.get().has_value());
  const Hash128 first = hash128_of(*a);
  ASSERT_TRUE(t.frame_hash.get().has_value());
  EXPECT_EQ(*t.frame_hash.get(), frame_hash(*t.frame));
  EXPECT_EQ(hash128_of(*a), first);
  // The two tilings differ in `relative` as well as in their frames, so this does not single out
  // the frame's part in the hash.
  EXPECT_NE(hash128_of(*b), first);

  EXPECT_EQ(debug_string(*a),
            "Tiling(TilingInner { frame: Frame [Shape { geometry: Rect(Size(30.0pt, 30.0pt)), fill: None, "
            "fill_rule: NonZero, stroke: None }], size: Size(30.0pt, 30.0pt), spacing: Size(0.0pt, 0.0pt), "
            "offset: Size(0.0pt, 0.0pt), relative: Custom(Parent) })");
}

// Absolute parts are resolved against the styles, while ratios pass through unchanged, with no
// clamping of the -1.
TEST(TilingValue, ResolvesRelativeAxes) {
  const Axes<RelAbs> r = resolve_rel_axes({Rel{Length::pt(3), Ratio{0.5}}, Rel{Length{}, Ratio{-1}}}, StyleChain());
  EXPECT_EQ(r.x.ratio.v, 0.5);
  EXPECT_EQ(r.x.abs, 3 * kPt);
  EXPECT_EQ(r.y.ratio.v, -1);
  EXPECT_EQ(r.y.abs, 0);
}

}  // namespace
}  // namespace orvel::library
