// Insertions in a page's flow: footnote entries under their separator,
// entries that cannot start where their marker is, floats at the top or
// bottom of a column, queued floats keeping their order, and the areas'
// arrangement. Bodies are filled blocks of fixed size; the test realization
// shows a footnote entry as its note's body.
#include <gtest/gtest.h>

#include <functional>

#include "flow_fixture.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/columns.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/par.h"
#include "orvel-library/visualize/paint.h"
#include "../support/units.h"

namespace orvel::layout {
namespace {

using namespace testing;

using orvel::layout::testing::kPt;

Location at(uint64_t n) { return Location{utils::Hash128{n, 0x666e}}; }

Value located(Value content, Location where) {
  make_content_unique(content)->location = where;
  return content;
}

Value footnote(uint64_t n, Value body) {
  FootnoteElem f;
  f.body.content = ContentValue{std::move(body)};
  return located(make_content(std::move(f)), at(n));
}

Value start_tag(const Value& elem) {
  Tag t;
  t.kind = Tag::Kind::Start;
  t.introspectable = true;
  t.content = elem;
  return tag_content(std::move(t));
}

// A floating place element at the top, bottom or automatic side.
Value floating_of(uint64_t n, Value body, std::optional<VerticalAlignment> side,
                  double clearance_pt = 12, bool parent = false) {
  PlaceElem p;
  p.alignment = side ? SmartAlignment::of(Alignment::vertical(*side)) : SmartAlignment::auto_();
  p.float_ = true;
  p.clearance = Length::pt(clearance_pt);
  if (parent) p.scope_ = PlaceScope::Parent;
  p.body = ContentValue{std::move(body)};
  return located(make_content(std::move(p)), at(100 + n));
}
Value insertion_floating(uint64_t n, double height_pt, std::optional<VerticalAlignment> side,
               double clearance_pt = 12, bool parent = false) {
  return floating_of(n, filled(height_pt), side, clearance_pt, parent);
}

// A black block of the height whose body holds the given children (the
// footnote markers among them); breakable blocks split across regions.
Value insertion_block_of(double height_pt, std::vector<Value> body, bool breakable) {
  BlockElem b;
  b.width = Smart<Rel>::of(Rel{Length::pt(50), {}});
  b.height = Sizing::of_rel(Rel{Length::pt(height_pt), {}});
  b.fill = std::optional<Paint>(Paint::black());
  b.breakable = breakable;
  b.body = BlockBody(BlockContents(ContentValue{seq(std::move(body))}));
  return make_content(std::move(b));
}

struct InsertionPage {
  FlowEnv env;
  Styles settings;
  std::vector<Value> items;

  InsertionPage() {
    // A 2pt separator, 12pt above it and 6pt above each entry.
    const ElementRecord& entry = element_record<FootnoteEntry>();
    settings.push_back(make_property(entry, 1, ContentValue{filled(2)}, kDetachedSpan));
    settings.push_back(make_property(entry, 2, Length::pt(12), kDetachedSpan));
    settings.push_back(make_property(entry, 3, Length::pt(6), kDetachedSpan));
    // Blocks stand without spacing between them.
    settings.push_back(make_property(element_record<ParElem>(), field_index<ParElem>("spacing"),
                                     Length{}, kDetachedSpan));
  }
  SourceResult<FrameList> lay_out(std::vector<double> heights_pt, size_t columns = 1,
                                  FlowMode mode = FlowMode::Root) {
    Regions regions;
    regions.size = {100 * kPt, heights_pt.front() * kPt};
    regions.full = regions.size.y;
    for (size_t i = 1; i < heights_pt.size(); ++i) regions.backlog.push_back(heights_pt[i] * kPt);
    std::vector<ContentStylePair> pairs;
    StyleChain shared(settings);
    for (const Value& v : items) pairs.push_back({&v, shared});
    SplitLocator locator(Locator{});
    return gather_flow_items(env.engine, pairs, locator, shared, regions, columns,
                             Rel{Length::pt(10), {}}, mode);
  }
};

// The vertical positions (in pt) of the filled shapes a frame holds, with
// their heights, top to bottom as laid out.
void shapes(const Frame& frame, double dy, std::vector<std::pair<double, double>>& out) {
  for (const FrameEntry& e : frame.entries()) {
    if (e.item.kind() == FrameItem::Kind::Group) {
      shapes(e.item.as_group().frame, dy + e.pos.y, out);
    } else if (e.item.kind() == FrameItem::Kind::Shape) {
      out.push_back({(dy + e.pos.y) / kPt, 0});
    }
  }
}
std::vector<double> shape_tops(const Frame& frame) {
  std::vector<std::pair<double, double>> found;
  shapes(frame, 0, found);
  std::vector<double> tops;
  for (auto& [y, h] : found) tops.push_back(y);
  return tops;
}

// Every filled shape as (x, top, height) in pt, left to right within a
// line of columns as laid out.
struct Box {
  double x, y, h;
};
void boxes(const Frame& frame, Point at, std::vector<Box>& out) {
  for (const FrameEntry& e : frame.entries()) {
    Point p{at.x + e.pos.x, at.y + e.pos.y};
    if (e.item.kind() == FrameItem::Kind::Group)
      boxes(e.item.as_group().frame, p, out);
    else if (e.item.kind() == FrameItem::Kind::Shape)
      out.push_back({p.x / kPt, p.y / kPt, e.item.as_shape().geometry.rect.y / kPt});
  }
}
// Compares the boxes of each frame to the expected ones (to 0.001pt).
void expect_boxes(const FrameList& frames, const std::vector<std::vector<Box>>& want,
                  const std::string& name) {
  std::string all;
  for (size_t i = 0; i < frames.size(); ++i) {
    std::vector<Box> got;
    boxes(frames[i], {}, got);
    all += "\nframe " + std::to_string(i) + ":";
    for (const Box& b : got)
      all += " {" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.h) + "}";
  }
  SCOPED_TRACE(name + all);
  ASSERT_EQ(frames.size(), want.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    std::vector<Box> got;
    boxes(frames[i], {}, got);
    ASSERT_EQ(got.size(), want[i].size()) << "frame " << i;
    for (size_t j = 0; j < got.size(); ++j) {
      EXPECT_NEAR(got[j].x, want[i][j].x, 1e-3) << "frame " << i << ", box " << j;
      EXPECT_NEAR(got[j].y, want[i][j].y, 1e-3) << "frame " << i << ", box " << j;
      EXPECT_NEAR(got[j].h, want[i][j].h, 1e-3) << "frame " << i << ", box " << j;
    }
  }
}

// One row of a placement table: the page's items laid out into two
// regions of 100pt (in that many columns) and the boxes each frame shows.
struct InsertionCase {
  std::string name;
  std::vector<Value> items;
  size_t columns;
  std::vector<std::vector<Box>> want;
};
template <size_t N>
void run_cases(const InsertionCase (&cases)[N]) {
  for (const InsertionCase& c : cases) {
    InsertionPage page;
    page.items = c.items;
    auto r = page.lay_out({100, 100}, c.columns);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error()[0].message.str();
    expect_boxes(*r, c.want, c.name);
  }
}

TEST(FlowFootnotes, TheFirstEntryPaysForTheSeparatorAndLaterOnesOnlyTheirGap) {
  InsertionPage one;
  one.items = {start_tag(footnote(1, filled(20))), filled(50)};
  auto r = one.lay_out({400});
  ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_DOUBLE_EQ((*r)[0].size.y, (50 + 12 + 2 + 6 + 20) * kPt);
  // Content, separator 12pt below it, the entry 6pt below that.
  EXPECT_EQ(shape_tops((*r)[0]), (std::vector<double>{0, 62, 70}));

  InsertionPage two;
  two.items = {start_tag(footnote(1, filled(20))), filled(50), start_tag(footnote(2, filled(10))),
               filled(5)};
  r = two.lay_out({400});
  ASSERT_TRUE(r.ok());
  EXPECT_DOUBLE_EQ((*r)[0].size.y, (55 + 12 + 2 + 6 + 20 + 6 + 10) * kPt);
}

TEST(FlowFootnotes, AMarkerWhoseEntryCannotStartMovesOnWithItsLine) {
  InsertionPage page;
  page.items = {filled(80), start_tag(footnote(1, filled(30))), filled(15)};
  auto r = page.lay_out({100, 100});
  ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
  ASSERT_EQ(r->size(), 2u);
  EXPECT_DOUBLE_EQ((*r)[0].size.y, 80 * kPt);
  EXPECT_DOUBLE_EQ((*r)[1].size.y, (15 + 12 + 2 + 6 + 30) * kPt);
}

TEST(FlowFootnotes, ReferencesAndNestedFlowsPlaceNothing) {
  FootnoteElem ref;
  ref.body.label = 7;
  Value reference = located(make_content(std::move(ref)), at(9));
  InsertionPage page;
  page.items = {start_tag(reference), filled(50)};
  auto r = page.lay_out({400});
  ASSERT_TRUE(r.ok());
  EXPECT_DOUBLE_EQ((*r)[0].size.y, 50 * kPt);

  // A container's flow leaves its footnotes to the page.
  InsertionPage nested;
  nested.items = {start_tag(footnote(1, filled(20))), filled(50)};
  r = nested.lay_out({400}, 1, FlowMode::Block);
  ASSERT_TRUE(r.ok());
  EXPECT_DOUBLE_EQ((*r)[0].size.y, 50 * kPt);
}

TEST(FlowFloats, TopFloatsMoveTheContentDownByHeightAndClearance) {
  InsertionPage page;
  page.items = {filled(20), insertion_floating(1, 50, VerticalAlignment::Top), filled(10)};
  auto r = page.lay_out({400});
  ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
  EXPECT_EQ(shape_tops((*r)[0]), (std::vector<double>{0, 62, 82}));
  EXPECT_DOUBLE_EQ((*r)[0].size.y, (50 + 12 + 30) * kPt);

  InsertionPage bottom;
  bottom.items = {filled(20), insertion_floating(1, 50, VerticalAlignment::Bottom)};
  r = bottom.lay_out({400});
  ASSERT_TRUE(r.ok());
  // The clearance stands above a bottom float.
  EXPECT_EQ(shape_tops((*r)[0]), (std::vector<double>{0, 32}));
}

TEST(FlowFloats, QueuedFloatsKeepTheirOrderAndTheTallestLandsAnyway) {
  InsertionPage page;
  page.items = {filled(80), insertion_floating(1, 50, VerticalAlignment::Top),
                insertion_floating(2, 5, VerticalAlignment::Top), filled(10)};
  auto r = page.lay_out({100, 100});
  ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
  ASSERT_EQ(r->size(), 2u);
  // The small float would fit beside the first block but waits behind the
  // queued one; the block after both stays in the first region.
  EXPECT_EQ(shape_tops((*r)[0]), (std::vector<double>{0, 80}));
  EXPECT_EQ(shape_tops((*r)[1]), (std::vector<double>{0, 62}));

  // With no region to move on to, a float that does not fit is placed
  // anyway (its body laid out at the base height of 100pt).
  InsertionPage tall;
  tall.items = {filled(80), insertion_floating(1, 150, VerticalAlignment::Top), filled(10)};
  r = tall.lay_out({100});
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(shape_tops((*r)[0]), (std::vector<double>{0, 112, 192}));
}

TEST(FlowFloats, AutomaticSideFollowsWhereTheFloatWasMet) {
  // Base 100pt, a 20pt float without clearance: it goes to the top while
  // its middle would lie at or above the base's middle.
  struct InsertionCase {
    double before_pt;
    std::vector<double> tops;
  };
  const InsertionCase cases[] = {{0, {0}}, {40, {0, 20}}, {41, {0, 41}}};
  for (const InsertionCase& c : cases) {
    InsertionPage page;
    if (c.before_pt > 0) page.items.push_back(filled(c.before_pt));
    page.items.push_back(insertion_floating(1, 20, std::nullopt, 0));
    auto r = page.lay_out({100});
    ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
    EXPECT_EQ(shape_tops((*r)[0]), c.tops) << c.before_pt;
  }
}

TEST(FlowFloats, FitTestSkipsAndParentScope) {
  // Raw units: 1/127 pt. A float 0.00005 units taller than the room fits,
  // 0.001 units taller waits for the next region.
  const double hair = 0.00005 / kPt, over = 0.001 / kPt;
  const auto top = VerticalAlignment::Top;
  const Value once = insertion_floating(1, 20, top, 0);
  const InsertionCase cases[] = {
      {"fits within 0.0001 units", {filled(50), insertion_floating(1, 50 + hair, top, 0)}, 1,
       {{{0, 0, 50}, {0, 50, 50}}}},
      {"queued beyond 0.0001 units", {filled(50), insertion_floating(1, 50 + over, top, 0)}, 1,
       {{{0, 0, 50}}, {{0, 0, 50}}}},
      {"a float already placed is ignored", {once, filled(10), once}, 1,
       {{{0, 0, 20}, {0, 20, 10}}}},
      // First in its column the fit test leaves the clearance out, but the
      // area still takes it: 95 + 12 leaves no room for the 2pt block.
      {"no clearance in the fit test", {insertion_floating(1, 95, top), filled(2)}, 1,
       {{{0, 0, 95}}, {{0, 0, 2}}}},
      {"clearance in the fit test", {filled(1), insertion_floating(1, 95, top)}, 1,
       {{{0, 0, 1}}, {{0, 0, 95}}}},
      // In the first of two columns the room is the mean of 40 and 100:
      // the 65pt float stays on the first page, the block then moves on.
      {"parent scope, first column: the mean", {filled(60), insertion_floating(1, 65, top, 0, true)}, 2,
       {{{0, 0, 65}}, {{0, 0, 60}}}},
      // In the second column only its own 80pt count, halved: 40.
      {"parent scope, second column: its own, halved",
       {filled(100), filled(20), insertion_floating(1, 45, top, 0, true)}, 2,
       {{{0, 0, 100}, {55, 0, 20}}, {{0, 0, 45}}}},
      // Placed from the second column, the float lays the whole region out
      // again: both columns start below it.
      {"parent scope, second column: the region restarts",
       {filled(50), filled(50), filled(20), insertion_floating(1, 35, top, 0, true)}, 2,
       {{{0, 0, 35}, {0, 35, 50}, {55, 35, 50}}, {{0, 0, 20}}}},
  };
  run_cases(cases);
}

TEST(FlowFootnotes, MarkersInBlocksAndEntriesOverColumns) {
  // Bodies 10pt each; the separator takes 12 + 2pt, each entry 6pt more.
  auto three = [] {
    return std::vector<Value>{start_tag(footnote(1, filled(10))), filled(10),
                              start_tag(footnote(2, filled(10))), filled(10),
                              start_tag(footnote(3, filled(10))), filled(10)};
  };
  // A breakable body 150pt tall, split over the columns it meets.
  Value tall = insertion_block_of(150, {}, true);
  const InsertionCase cases[] = {
      // 85pt below the 15pt block: an unbreakable block asks its height
      // (30pt) as room for each entry, so the third waits for the next page.
      {"three in an unbreakable block", {filled(15), insertion_block_of(30, three(), false)}, 1,
       {{{0, 0, 15}, {0, 15, 30}, {0, 15, 10}, {0, 25, 10}, {0, 35, 10}, {0, 57, 2}, {0, 65, 10},
         {0, 81, 10}},
        {{0, 12, 2}, {0, 20, 10}}}},
      // A breakable one asks only down to each marker: all three entries fit
      // and the block breaks below them, its third child on the next page.
      {"three in a breakable block", {filled(15), insertion_block_of(30, three(), true)}, 1,
       {{{0, 0, 15}, {0, 15, 23}, {0, 15, 10}, {0, 25, 10}, {0, 50, 2}, {0, 58, 10}, {0, 74, 10},
         {0, 90, 10}},
        {{0, 0, 7}, {0, 0, 10}}}},
      // An entry that cannot start below its marker: an unbreakable block
      // moves on with it, a breakable one stays and its entry is queued.
      {"marker in an unbreakable block moves on",
       {filled(60), insertion_block_of(40, {filled(30), start_tag(footnote(1, filled(20))), filled(10)}, false)}, 1,
       {{{0, 0, 60}}, {{0, 0, 40}, {0, 0, 30}, {0, 30, 10}, {0, 52, 2}, {0, 60, 20}}}},
      {"marker in a breakable block is queued",
       {filled(60), insertion_block_of(40, {filled(30), start_tag(footnote(1, filled(20))), filled(10)}, true)}, 1,
       {{{0, 0, 60}, {0, 60, 40}, {0, 60, 30}, {0, 90, 10}}, {{0, 12, 2}, {0, 20, 20}}}},
      // The first entry cannot start below its marker and is queued; the
      // second would fit (20pt are left) but waits behind it, in order.
      {"a later footnote waits behind a queued one",
       {filled(50), insertion_block_of(50, {filled(10), start_tag(footnote(1, filled(30))),
                                  start_tag(footnote(2, filled(1))), filled(40)}, true)}, 1,
       {{{0, 0, 50}, {0, 50, 50}, {0, 50, 10}, {0, 60, 40}},
        {{0, 12, 2}, {0, 20, 30}, {0, 56, 1}}}},
      // One entry over three columns of a page, a separator 6pt above each
      // piece: 30pt below the marker's block, then pieces cut when the entry
      // was laid out, at the columns' full height (the second stands at the
      // bottom of its column, its separator above the column's top edge).
      {"an entry over three columns", {start_tag(footnote(1, tall)), filled(50)}, 3,
       {{{0, 0, 50}, {0, 62, 2}, {0, 70, 30}, {36.667, -8, 2}, {36.667, 0, 100}, {73.333, 12, 2},
         {73.333, 20, 20}}}},
  };
  run_cases(cases);
}

// Notes whose marker is never met again once its entry's place is lost.
TEST(FlowFootnotes, NotesInEntriesAndPlacedFloatsAreNotLost) {
  const auto top = VerticalAlignment::Top;
  const InsertionCase cases[] = {
      // The nested note does not fit under its parent's entry: it waits for
      // the next page, while the parent's entry stays with its marker.
      {"a nested note that cannot start is queued",
       {filled(40),
        insertion_block_of(10, {start_tag(footnote(1, seq({filled(10), start_tag(footnote(2, filled(40)))})))},
                 false)},
       1, {{{0, 0, 40}, {0, 40, 10}, {0, 62, 2}, {0, 70, 10}}, {{0, 12, 2}, {0, 20, 40}}}},
      // The float with a note, met in the second column, lays the region out
      // again; the float is not met again, but its note's entry is placed,
      // first in the region's first column (whose 60pt block then moves on).
      {"a parent-scoped float's note across the region's restart",
       {filled(60), make_content(ColbreakElem{}), filled(10),
        floating_of(1, insertion_block_of(30, {start_tag(footnote(3, filled(5)))}, false), top, 0, true)},
       2, {{{0, 0, 30}, {0, 42, 2}, {0, 50, 5}, {55, 30, 60}}, {{0, 0, 10}}}},
  };
  run_cases(cases);
}

}  // namespace
}  // namespace orvel::layout
