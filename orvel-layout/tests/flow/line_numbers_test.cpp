// Numbers beside the marked lines of a page's columns: which margin they
// stand in, how far from the text and how aligned within the widest
// number, which lines close below a number get none, and where the count
// restarts. Lines are filled blocks with a marker's start tag in front; the
// test realization shows a number as a block 6pt tall and 4pt wide per
// character of its pattern.
#include <gtest/gtest.h>

#include "flow_fixture.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/columns.h"
#include "orvel-library/layout/page.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/numbering_pattern.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/par_line_marker.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/visualize/paint.h"
#include "../support/units.h"

namespace orvel::layout {
namespace {

using namespace testing;

using orvel::layout::testing::kPt;

struct Marker {
  std::string pattern = "1";
  OuterHAlignment margin = OuterHAlignment::Start;
  std::optional<HorizontalAlignment> align;
  std::optional<double> clearance_pt = 5;
};

Value marker_tag(const Marker& m) {
  ParLineMarkerElem elem;
  elem.numbering = Numbering::pattern(*parse_numbering_pattern(m.pattern));
  elem.number_margin = m.margin;
  if (m.align) elem.number_align = SmartHAlignment::of(*m.align);
  if (m.clearance_pt) elem.number_clearance = SmartLength::of(Length::pt(*m.clearance_pt));
  Tag t;
  t.kind = Tag::Kind::Start;
  t.introspectable = true;
  t.content = make_content(std::move(elem));
  return tag_content(std::move(t));
}

struct LineNumbersPage {
  FlowEnv env;
  Styles settings;
  std::vector<Value> items;

  LineNumbersPage() {
    settings.push_back(make_property(element_record<ParElem>(), field_index<ParElem>("spacing"),
                                     Length{}, kDetachedSpan));
  }
  void set_scope(NumberingScope scope) {
    settings.push_back(make_property(element_record<ParLine>(), 4, scope, kDetachedSpan));
  }
  // A marked line 40pt wide.
  void line(double height_pt, const Marker& m = {}) {
    items.push_back(marker_tag(m));
    items.push_back(filled(height_pt, 40));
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

struct Spot {
  double x = 0, y = 0;  // pt, of the number's top-left corner
  friend bool operator==(const Spot& a, const Spot& b) {
    return std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6;
  }
  friend std::ostream& operator<<(std::ostream& o, const Spot& s) {
    return o << "(" << s.x << ", " << s.y << ")";
  }
};

// The filled shapes left of `left` or from `right` on: the numbers.
void numbers_in(const Frame& frame, Point at, double left, double right, std::vector<Spot>& out) {
  for (const FrameEntry& e : frame.entries()) {
    Point p{at.x + e.pos.x, at.y + e.pos.y};
    if (e.item.kind() == FrameItem::Kind::Group) {
      numbers_in(e.item.as_group().frame, p, left, right, out);
    } else if (e.item.kind() == FrameItem::Kind::Shape && (p.x < left || p.x >= right)) {
      out.push_back({p.x / kPt, p.y / kPt});
    }
  }
}
std::vector<Spot> numbers(const Frame& frame, double left_pt = 0, double right_pt = 40) {
  std::vector<Spot> out;
  numbers_in(frame, {}, left_pt * kPt, right_pt * kPt, out);
  return out;
}

// The line counter's updates a frame holds: sets, then steps.
std::pair<int, int> counter_updates(const Frame& frame) {
  std::pair<int, int> n{0, 0};
  for (const FrameEntry& e : frame.entries()) {
    if (e.item.kind() == FrameItem::Kind::Group) {
      auto inner = counter_updates(e.item.as_group().frame);
      n.first += inner.first;
      n.second += inner.second;
    } else if (e.item.kind() == FrameItem::Kind::Tag) {
      const Tag& tag = e.item.as_tag();
      if (tag.kind != Tag::Kind::Start || !tag.content.is(ValueKind::Content) ||
          tag.content.as_content().elem != &element_record<CounterUpdateElem>())
        continue;
      const auto& update = static_cast<const CounterUpdateElem&>(*tag.content.as_content().header);
      (update.update.kind == CounterUpdate::Kind::Set ? n.first : n.second)++;
    }
  }
  return n;
}

TEST(LineNumbers, NumbersStandInTheirMarginAlignedWithinTheWidestNumber) {
  // Clearance 5pt; "1" is 4pt wide, "(1)" 12pt. A number's top lies its
  // height (6pt) above its line's top, where the marker is.
  struct Case {
    const char* name;
    Marker first, second;
    std::vector<Spot> spots;
  };
  Marker wide;
  wide.pattern = "(1)";
  Marker right;
  right.margin = OuterHAlignment::Right;
  Marker right_wide = wide;
  right_wide.margin = OuterHAlignment::Right;
  Marker centred = wide;
  centred.align = HorizontalAlignment::Center;
  Marker centred_narrow;
  centred_narrow.align = HorizontalAlignment::Center;
  const Case cases[] = {
      // Left of the text, pushed towards it.
      {"start", {}, wide, {{-9, -6}, {-17, 14}}},
      // Right of the column, as wide as its 40pt lines, away from it.
      {"right", right, right_wide, {{45, -6}, {45, 14}}},
      {"centre", centred_narrow, centred, {{-13, -6}, {-17, 14}}},
  };
  for (const Case& c : cases) {
    LineNumbersPage page;
    page.line(20, c.first);
    page.line(20, c.second);
    auto r = page.lay_out({400});
    ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ(numbers((*r)[0]), c.spots) << c.name;
    EXPECT_EQ(counter_updates((*r)[0]), (std::pair<int, int>{0, 2})) << c.name;
  }
}

TEST(LineNumbers, LinesCloserThanANumberToTheLastNumberedGetNone) {
  // Markers at 0, 0.5, 6 and 26pt: the second lies within the first
  // number's 6pt, the third just at its end.
  LineNumbersPage page;
  page.line(0.5);
  page.line(5.5);
  page.line(20);
  page.line(20);
  auto r = page.lay_out({400});
  ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
  EXPECT_EQ(numbers((*r)[0]), (std::vector<Spot>{{-9, -6}, {-9, 0}, {-9, 20}}));
}

TEST(LineNumbers, TheLastOfSeveralColumnsNumbersInTheEndMargin) {
  // Two 45pt columns 10pt apart, two 30pt lines in each; the second
  // column's lines span 55 to 95pt.
  Marker left;
  left.margin = OuterHAlignment::Left;
  LineNumbersPage page;
  for (int i = 0; i < 4; ++i) page.line(30, left);
  auto r = page.lay_out({60}, 2);
  ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(numbers((*r)[0], 0, 95),
            (std::vector<Spot>{{-9, -6}, {-9, 24}, {55 + 45 + 5, -6}, {55 + 45 + 5, 24}}));

  // Right to left: the first column stands on the right, its lines at 60
  // to 100pt, and its start margin is there; the last column's lines lie at
  // 5 to 45pt and its end margin on their left.
  LineNumbersPage rtl;
  rtl.settings.push_back(make_property(element_record<TextElem>(), field_index<TextElem>("dir"),
                                       TextDir(Dir::Rtl), kDetachedSpan));
  for (int i = 0; i < 2; ++i) rtl.line(30);
  rtl.items.push_back(make_content(ColbreakElem{}));
  rtl.line(30);
  r = rtl.lay_out({60}, 2);
  ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
  std::vector<Spot> spots = numbers((*r)[0], 0, 101);
  EXPECT_EQ(spots, (std::vector<Spot>{{55 + 45 + 5, -6}, {55 + 45 + 5, 24}, {-9, -6}}));
}

TEST(LineNumbers, PageScopeRestartsTheCountInEachRegionsFirstColumn) {
  struct Case {
    std::optional<NumberingScope> scope;
    int resets;
  };
  for (const Case& c : {Case{std::nullopt, 0}, Case{NumberingScope::Document, 0},
                        Case{NumberingScope::Page, 1}}) {
    LineNumbersPage page;
    if (c.scope) page.set_scope(*c.scope);
    for (int i = 0; i < 8; ++i) page.line(30);
    auto r = page.lay_out({60, 60}, 2);
    ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
    ASSERT_EQ(r->size(), 2u);
    for (const Frame& region : *r)
      EXPECT_EQ(counter_updates(region), (std::pair<int, int>{c.resets, 4}));
  }
}

TEST(LineNumbers, DefaultClearanceIsAShareOfThePageWidthWithinEmBounds) {
  // 2.6% of 210mm is 5.46mm; of a 100pt page 2.6pt, raised to 0.75em of
  // the 11pt text.
  struct Case {
    std::optional<double> page_width_pt;
    double clearance_pt;
  };
  for (const Case& c : {Case{std::nullopt, 5.46 * 360 / kPt}, Case{100, 0.75 * 11}}) {
    LineNumbersPage page;
    if (c.page_width_pt)
      page.settings.push_back(make_property(element_record<PageElem>(), 1,
                                            SmartLength::of(Length::pt(*c.page_width_pt)),
                                            kDetachedSpan));
    Marker automatic;
    automatic.clearance_pt.reset();
    page.line(20, automatic);
    auto r = page.lay_out({400});
    ASSERT_TRUE(r.ok()) << r.error()[0].message.str();
    auto spots = numbers((*r)[0]);
    ASSERT_EQ(spots.size(), 1u);
    EXPECT_NEAR(spots[0].x, -(c.clearance_pt + 4), 1e-9);
  }
}

TEST(LineNumbers, OnlyAPagesFlowNumbersLines) {
  LineNumbersPage page;
  page.line(20);
  auto r = page.lay_out({400}, 1, FlowMode::Block);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(numbers((*r)[0]).empty());
  EXPECT_EQ(counter_updates((*r)[0]), (std::pair<int, int>{0, 0}));
}

}  // namespace
}  // namespace orvel::layout
