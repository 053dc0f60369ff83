// Insertions in a page's flow: footnote entries under their separator,
// entries that cannot start where their marker is, floats at the top or
// bottom of a column, queued floats keeping their order, and the areas'
// arrangement. Bodies are filled blocks of fixed size; the test realization
// shows a footnote entry as its note's body.
#include <gtest/gtest.h>

#include <functional>

#include "flow_fixture.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/par.h"
#include "orvel-library/visualize/paint.h"

namespace orvel::layout {
namespace {

using namespace testing;

constexpr double kPt = 127;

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
Value floating(uint64_t n, double height_pt, std::optional<VerticalAlignment> side,
               double clearance_pt = 12, bool parent = false) {
  PlaceElem p;
  p.alignment = side ? SmartAlignment::of(Alignment::vertical(*side)) : SmartAlignment::auto_();
  p.float_ = true;
  p.clearance = Length::pt(clearance_pt);
  if (parent) p.scope_ = PlaceScope::Parent;
  p.body = ContentValue{filled(height_pt)};
  return located(make_content(std::move(p)), at(100 + n));
}

struct Page {
  FlowEnv env;
  Styles settings;
  std::vector<Value> items;

  Page() {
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

TEST(FlowFootnotes, TheFirstEntryPaysForTheSeparatorAndLaterOnesOnlyTheirGap) {
  Page one;
  one.items = {start_tag(footnote(1, filled(20))), filled(50)};
  auto r = one.lay_out({400});
  ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_DOUBLE_EQ((*r)[0].size.y, (50 + 12 + 2 + 6 + 20) * kPt);
  // Content, separator 12pt below it, the entry 6pt below that.
  EXPECT_EQ(shape_tops((*r)[0]), (std::vector<double>{0, 62, 70}));

  Page two;
  two.items = {start_tag(footnote(1, filled(20))), filled(50), start_tag(footnote(2, filled(10))),
               filled(5)};
  r = two.lay_out({400});
  ASSERT_TRUE(r.ok());
  EXPECT_DOUBLE_EQ((*r)[0].size.y, (55 + 12 + 2 + 6 + 20 + 6 + 10) * kPt);
}

TEST(FlowFootnotes, AMarkerWhoseEntryCannotStartMovesOnWithItsLine) {
  Page page;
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
  Page page;
  page.items = {start_tag(reference), filled(50)};
  auto r = page.lay_out({400});
  ASSERT_TRUE(r.ok());
  EXPECT_DOUBLE_EQ((*r)[0].size.y, 50 * kPt);

  // A container's flow leaves its footnotes to the page.
  Page nested;
  nested.items = {start_tag(footnote(1, filled(20))), filled(50)};
  r = nested.lay_out({400}, 1, FlowMode::Block);
  ASSERT_TRUE(r.ok());
  EXPECT_DOUBLE_EQ((*r)[0].size.y, 50 * kPt);
}

TEST(FlowFloats, TopFloatsMoveTheContentDownByHeightAndClearance) {
  Page page;
  page.items = {filled(20), floating(1, 50, VerticalAlignment::Top), filled(10)};
  auto r = page.lay_out({400});
  ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
  EXPECT_EQ(shape_tops((*r)[0]), (std::vector<double>{0, 62, 82}));
  EXPECT_DOUBLE_EQ((*r)[0].size.y, (50 + 12 + 30) * kPt);

  Page bottom;
  bottom.items = {filled(20), floating(1, 50, VerticalAlignment::Bottom)};
  r = bottom.lay_out({400});
  ASSERT_TRUE(r.ok());
  // The clearance stands above a bottom float.
  EXPECT_EQ(shape_tops((*r)[0]), (std::vector<double>{0, 32}));
}

TEST(FlowFloats, QueuedFloatsKeepTheirOrderAndTheTallestLandsAnyway) {
  Page page;
  page.items = {filled(80), floating(1, 50, VerticalAlignment::Top),
                floating(2, 5, VerticalAlignment::Top), filled(10)};
  auto r = page.lay_out({100, 100});
  ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
  ASSERT_EQ(r->size(), 2u);
  // The small float would fit beside the first block but waits behind the
  // queued one; the block after both stays in the first region.
  EXPECT_EQ(shape_tops((*r)[0]), (std::vector<double>{0, 80}));
  EXPECT_EQ(shape_tops((*r)[1]), (std::vector<double>{0, 62}));

  // With no region to move on to, a float that does not fit is placed
  // anyway (its body laid out at the base height of 100pt).
  Page tall;
  tall.items = {filled(80), floating(1, 150, VerticalAlignment::Top), filled(10)};
  r = tall.lay_out({100});
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(shape_tops((*r)[0]), (std::vector<double>{0, 112, 192}));
}

TEST(FlowFloats, AutomaticSideFollowsWhereTheFloatWasMet) {
  // Base 100pt, a 20pt float without clearance: it goes to the top while
  // its middle would lie at or above the base's middle.
  struct Case {
    double before_pt;
    std::vector<double> tops;
  };
  const Case cases[] = {{0, {0}}, {40, {0, 20}}, {41, {0, 41}}};
  for (const Case& c : cases) {
    Page page;
    if (c.before_pt > 0) page.items.push_back(filled(c.before_pt));
    page.items.push_back(floating(1, 20, std::nullopt, 0));
    auto r = page.lay_out({100});
    ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
    EXPECT_EQ(shape_tops((*r)[0]), c.tops) << c.before_pt;
  }
}

}  // namespace
}  // namespace orvel::layout
