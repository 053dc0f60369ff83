// Composition and distribution over children built by hand: spacing rules,
// fractions, lines and their needs, column breaks, columns and regions, and
// flows of lines composed in one step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_fixture.h"
#include "orvel-library/layout/dump_frame.h"

namespace orvel::layout {
namespace {

using namespace testing;

// Builds the children of a flow by chained calls. The children point to lines kept in the arena,
// so the builder has to outlive any composition of its list.
class Kids {
 public:
  // A negative need stands for none given, and the line then needs just its own height. A larger
  // need makes the line ask for room for what follows it.
  Kids& line(double h, double need = -1, FixedAlign2 align = {}) {
    FlowChild& c = push(FlowChild::Kind::Line);
    c.line = arena_.make<FlowLine>(FlowLine{line_frame(h), need < 0 ? h : need, align});
    return *this;
  }
  Kids& frame(Frame f) {
    FlowChild& c = push(FlowChild::Kind::Line);
    double h = f.size.y;
    c.line = arena_.make<FlowLine>(FlowLine{std::move(f), h, {}});
    return *this;
  }
  Kids& rel(double abs, uint8_t weakness = 0, double ratio = 0) {
    FlowChild& c = push(FlowChild::Kind::RelSpacing);
    c.abs = abs;
    c.weakness = weakness;
    c.ratio = ratio;
    return *this;
  }
  // The share goes into the ratio field, which relative spacing uses for its part of the full
  // height; the kind tells the two apart.
  Kids& fr(double f, uint8_t weakness = 0) {
    FlowChild& c = push(FlowChild::Kind::FrSpacing);
    c.ratio = f;
    c.weakness = weakness;
    return *this;
  }
  Kids& colbreak(bool weak = false) {
    push(FlowChild::Kind::ColumnBreak).weak = weak;
    return *this;
  }
  Kids& tag(const Tag* t) {
    push(FlowChild::Kind::Tag).tag = t;
    return *this;
  }
  std::vector<FlowChild>& list() { return list_; }

 private:
  // The reference holds until the next push, which may reallocate the list, so callers fill the
  // child in at once.
  FlowChild& push(FlowChild::Kind k) {
    FlowChild& c = list_.emplace_back();
    c.kind = k;
    return c;
  }
  FlowArena arena_;
  std::vector<FlowChild> list_;
};

// Composes the children in columns of equal width: 320 wide with 3 columns and a gutter of 10
// gives (320 - 20) / 3 = 100. There must be at least 1 column, as columns - 1 is unsigned. A
// failure is recorded without stopping the test and comes back as an empty list.
FrameList compose(FlowEnv& env, Kids& kids, Regions regions, size_t columns = 1,
                  double gutter = 0, Dir dir = Dir::Ltr) {
  FlowConfig config;
  config.columns = {columns, (regions.size.x - gutter * double(columns - 1)) / double(columns),
                    gutter, dir};
  SplitLocator split;
  auto frames = compose_flow(env.engine, kids.list(), config, split, regions);
  EXPECT_TRUE(frames.ok());
  return frames.ok() ? std::move(*frames) : FrameList{};
}

// The y positions of the shapes of a frame, in order.
std::vector<double> shape_ys(const Frame& f) {
  std::vector<double> ys;
  for (const FrameEntry& e : f.entries())
    if (e.item.kind() == FrameItem::Kind::Shape) ys.push_back(e.pos.y);
  return ys;
}
// The x counterpart of shape_ys. Like it, this looks at the frame's own entries and does not
// descend into nested frames.
std::vector<double> distribute_shape_xs(const Frame& f) {
  std::vector<double> xs;
  for (const FrameEntry& e : f.entries())
    if (e.item.kind() == FrameItem::Kind::Shape) xs.push_back(e.pos.x);
  return xs;
}

// The height h is also passed as the full height, the base for relative spacing.
Regions distribute_region(double w, double h, std::vector<double> backlog = {},
               std::optional<double> last = std::nullopt, Axes<bool> expand = {}) {
  return Regions{{w, h}, std::move(backlog), last, h, expand};
}

TEST(FlowDistribution, WeakSpacingCollapses) {
  struct Case {
    const char* name;
    std::function<void(Kids&)> build;
    std::vector<double> ys;
  };
  // Lines are 10 tall, so the second sits at 10 plus the spacing that survives. The lower weakness
  // wins in either order: 20 of weakness 4 beats 5 of weakness 5, giving 30. Among equals the
  // largest stays. Firm spacing is kept and does not shield the weak spacing before it: 7 replaces
  // 6 across the firm 5, giving 10 + 5 + 7 = 22.
  const std::vector<Case> cases = {
      {"weak spacing at the start is dropped", [](Kids& k) { k.rel(30, 4).line(10); }, {0}},
      {"leading after paragraph spacing is dropped",
       [](Kids& k) { k.line(10).rel(20, 4).rel(5, 5).line(10); }, {0, 30}},
      {"paragraph spacing after leading replaces it",
       [](Kids& k) { k.line(10).rel(5, 5).rel(20, 4).line(10); }, {0, 30}},
      {"equal weakness keeps the larger",
       [](Kids& k) { k.line(10).rel(5, 3).rel(20, 3).rel(8, 3).line(10); }, {0, 30}},
      {"firm spacing adds up", [](Kids& k) { k.line(10).rel(5).rel(5).line(10); }, {0, 20}},
      {"weak spacing after firm spacing still collapses with the weak before",
       [](Kids& k) { k.line(10).rel(6, 4).rel(5).rel(7, 4).line(10); }, {0, 22}},
  };
  for (const Case& c : cases) {
    FlowEnv env;
    Kids kids;
    c.build(kids);
    FrameList frames = compose(env, kids, distribute_region(100, 500));
    ASSERT_EQ(frames.size(), 1u) << c.name;
    EXPECT_EQ(shape_ys(frames[0]), c.ys) << c.name;
  }
}

TEST(FlowDistribution, TrailingWeakSpacingIsTrimmedBeforeSizing) {
  FlowEnv env;
  Kids kids;
  // Had the gap of 30 stayed, the frame would be 40 tall.
  kids.line(10).rel(30, 4);
  FrameList frames = compose(env, kids, distribute_region(100, 500));
  EXPECT_EQ(frames[0].size.y, 10);
}

TEST(FlowDistribution, FractionsShareTheFreeSpace) {
  FlowEnv env;
  Kids kids;
  kids.line(10).fr(1).line(10).fr(2).line(10);
  // The lines use 30 of the 330, leaving 300 for three shares of 100. The second line starts at 10
  // + 100 = 110 and the third at 110 + 10 + 200 = 320.
  FrameList frames = compose(env, kids, distribute_region(100, 330));
  EXPECT_EQ(shape_ys(frames[0]), (std::vector<double>{0, 110, 320}));
  EXPECT_EQ(frames[0].size.y, 330);

  // Without a bound there is nothing to share.
  Kids open;
  // Under an infinite height the fraction comes to 0, and the second line follows directly at 10.
  open.line(10).fr(1).line(10);
  FrameList unbounded = compose(env, open, distribute_region(100, INFINITY));
  EXPECT_EQ(shape_ys(unbounded[0]), (std::vector<double>{0, 10}));
}

TEST(FlowDistribution, FractionDropsTrailingWeakSpacingAndWeakSpacingAfterIt) {
  FlowEnv env;
  Kids kids;
  // Two gaps of 50 and 20 of lines would not fit into 100. With both gaps dropped the fraction
  // gets 100 - 20 = 80, and the second line starts at 10 + 80 = 90.
  kids.line(10).rel(50, 4).fr(1).rel(50, 4).line(10);
  FrameList frames = compose(env, kids, distribute_region(100, 100));
  EXPECT_EQ(shape_ys(frames[0]), (std::vector<double>{0, 90}));
}

TEST(FlowDistribution, LinesMoveOnWhenTheyOrTheirNeedDoNotFit) {
  FlowEnv env;
  Kids kids;
  // Two lines fill 80. The third would end at 120, so it goes to the backlog region and starts
  // there at 0.
  kids.line(40).line(40).line(40);
  FrameList frames = compose(env, kids, distribute_region(100, 100, {100}));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(shape_ys(frames[0]).size(), 2u);
  EXPECT_EQ(shape_ys(frames[1]), (std::vector<double>{0}));

  // A first line that needs its second beside it moves with it.
  Kids orphan;
  orphan.line(40).line(40, 90).line(40);
  FrameList moved = compose(env, orphan, distribute_region(100, 100, {100}));
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(shape_ys(moved[0]).size(), 1u);
  EXPECT_EQ(shape_ys(moved[1]).size(), 2u);
}

TEST(FlowDistribution, TheLastRegionTakesWhatDoesNotFit) {
  FlowEnv env;
  Kids kids;
  // The second line would end at 160, but no region follows to take it, so it is placed at 80 and
  // runs past the bottom.
  kids.line(80).line(80);
  FrameList frames = compose(env, kids, distribute_region(100, 100));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(shape_ys(frames[0]), (std::vector<double>{0, 80}));
  EXPECT_EQ(frames[0].size.y, 100);  // never taller than its region
}

TEST(FlowDistribution, ColumnBreaks) {
  FlowEnv env;
  Kids weak_at_top;
  // A weak break with nothing before it has no effect, although a second region is there to move
  // to.
  weak_at_top.colbreak(true).line(10);
  EXPECT_EQ(compose(env, weak_at_top, distribute_region(100, 100, {100})).size(), 1u);

  Kids strong_at_top;
  // A firm break moves on even from an empty region and leaves an empty frame behind.
  strong_at_top.colbreak().line(10);
  FrameList moved = compose(env, strong_at_top, distribute_region(100, 100, {100}));
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_TRUE(shape_ys(moved[0]).empty());

  Kids last_region;
  // With no region to go to, the break is passed over and both lines share the frame.
  last_region.line(10).colbreak().line(10);
  FrameList one = compose(env, last_region, distribute_region(100, 100));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(shape_ys(one[0]).size(), 2u);
}

TEST(FlowDistribution, TagsOnlyColumnsMoveOn) {
  FlowEnv env;
  Tag tag;
  Frame only_tag(Size{0, 0});
  push_frame_item(only_tag, {}, FrameItem::tag(make_rc<TagItem>(tag)));
  Kids kids;
  // The line of 80 does not fit into 50. Before it stand a tag and a zero-height frame that holds
  // another tag, which do not count as content worth keeping a column for. Both tags therefore
  // move on with the line, and the first frame stays empty.
  kids.tag(&tag).frame(only_tag).line(80);
  FrameList frames = compose(env, kids, distribute_region(100, 50, {100}));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[0].empty());
  size_t tags = 0;
  for (const FrameEntry& e : frames[1].entries()) tags += e.item.kind() == FrameItem::Kind::Tag;
  EXPECT_EQ(tags, 2u);
  EXPECT_EQ(shape_ys(frames[1]), (std::vector<double>{0}));
}

TEST(FlowDistribution, TheRulerNeverMovesUp) {
  FlowEnv env;
  Kids kids;
  // Expansion makes the frame 100 tall, so 80 are free and centring shifts the first line by 40.
  // The second line asks for the start, but the alignment does not go back: it keeps the shift and
  // lands at 10 + 40 = 50.
  kids.line(10, -1, {FixedAlignment::Start, FixedAlignment::Center})
      .line(10, -1, {FixedAlignment::Start, FixedAlignment::Start});
  FrameList frames = compose(env, kids, distribute_region(100, 100, {}, std::nullopt, {false, true}));
  EXPECT_EQ(shape_ys(frames[0]), (std::vector<double>{40, 50}));
}

TEST(FlowComposition, RegionCounts) {
  FlowEnv env;
  Kids empty;
  // A flow without children still gives one frame.
  EXPECT_EQ(compose(env, empty, distribute_region(100, 100)).size(), 1u);
  Kids short_flow;
  short_flow.line(10);
  // Vertical expansion yields a frame for each region, the first and three from the backlog, even
  // after the content has run out. Without it, as in the last check, the flow ends with its
  // content.
  EXPECT_EQ(compose(env, short_flow, distribute_region(100, 100, {100, 100, 100}, std::nullopt,
                                             {false, true}))
                .size(),
            4u);
  Kids not_expanding;
  not_expanding.line(10);
  EXPECT_EQ(compose(env, not_expanding, distribute_region(100, 100, {100, 100, 100})).size(), 1u);
}

TEST(FlowComposition, ColumnsRunLeftToRightOrRightToLeft) {
  const double W = 320, g = 10, w = 100;
  for (Dir dir : {Dir::Ltr, Dir::Rtl}) {
    FlowEnv env;
    Kids kids;
    // The breaks end the first two columns early, so the three short lines land in three columns
    // of one region.
    kids.line(10).colbreak().line(10).colbreak().line(10);
    FrameList frames = compose(env, kids, distribute_region(W, 100), 3, g, dir);
    ASSERT_EQ(frames.size(), 1u);
    // With W = 320, w = 100 and g = 10 this is 0, 110, 220 from left to right and 220, 110, 0 from
    // right to left.
    std::vector<double> want = dir == Dir::Ltr ? std::vector<double>{0, w + g, 2 * w + 2 * g}
                                               : std::vector<double>{W - w, W - 2 * w - g,
                                                                     W - 3 * w - 2 * g};
    EXPECT_EQ(distribute_shape_xs(frames[0]), want);
  }
}

TEST(ParagraphLines, OrphanAndWidowNeeds) {
  const double L = 5;
  struct Case {
    std::vector<double> heights;
    // The room each line asks for, with a leading of 5. Keeping the first two together makes the
    // first need 10 + 5 + 11 = 26, and keeping the last two together gives the third of four 12 +
    // 5 + 13 = 30. With three lines both rules meet in the middle one, so the first asks for the
    // whole 43.
    std::vector<double> needs;
  };
  // Heights 10, 11, 12, 13 tell the lines apart.
  const std::vector<Case> cases = {
      {{10}, {10}},
      {{10, 11}, {10 + L + 11, 11}},
      {{10, 11, 12}, {10 + L + 11 + L + 12, 11, 12}},
      {{10, 11, 12, 13}, {10 + L + 11, 11, 12 + L + 13, 13}},
  };
  for (const Case& c : cases) {
    FlowArena arena;
    std::vector<FlowChild> children;
    std::vector<Frame> lines;
    for (double h : c.heights) lines.push_back(line_frame(h));
    collect_paragraph_lines(arena, children, std::move(lines), L,
                            paragraph_chain_values(StyleChain()));
    std::vector<double> needs;
    size_t leadings = 0;
    for (const FlowChild& ch : children) {
      if (ch.kind == FlowChild::Kind::Line) needs.push_back(ch.line->need);
      if (ch.kind == FlowChild::Kind::RelSpacing) {
        EXPECT_EQ(ch.weakness, kWeakLeading);
        ++leadings;
      }
    }
    EXPECT_EQ(needs, c.needs) << c.heights.size() << " lines";
    // Leading stands between lines and not after the last, so there is one fewer than there are
    // lines.
    EXPECT_EQ(leadings, c.heights.size() - 1);
  }
}

TEST(ParagraphLines, AnEmptySecondLineTurnsOrphanPreventionOff) {
  FlowArena arena;
  std::vector<FlowChild> children;
  std::vector<Frame> lines;
  lines.push_back(line_frame(10));
  // This frame has a size but no entries, which makes it empty. With content in it the first line
  // would need 10 + 5 + 11 = 26; here it stays at its own 10.
  lines.emplace_back(Size{100, 11});
  collect_paragraph_lines(arena, children, std::move(lines), 5,
                          paragraph_chain_values(StyleChain()));
  EXPECT_EQ(children.front().line->need, 10);
}


// ---- Flows of lines, tags and relative spacing composed in one step ----
// Wherever that step answers, its frame is the one the whole composition
// gives; it leaves to the composition every flow that goes on past its
// first region.
// Children from a compact spelling: "L10" a line 10 tall (":30" its need,
// "c" centred, "b" at the bottom), "s5" firm spacing, "w5.4" spacing of
// weakness 4, "r0.5" spacing of half the full height, "t" a tag.
class LineKids {
 public:
  // Turns each string into one child. std::stod stops at the first character that cannot belong to
  // the number, so "L12:30" gives 12 at first and 30 from behind the colon, and a closing "c" or
  // "b" does not disturb it.
  explicit LineKids(const std::vector<std::string>& spelling) {
    tag_.content = text("tagged");
    for (const std::string& s : spelling) {
      FlowChild& c = list_.emplace_back();
      // A bare "t" has no number, and std::stod would throw on the empty rest.
      const double n = s.size() > 1 ? std::stod(s.substr(1)) : 0;
      switch (s[0]) {
        case 'L': {
          c.kind = FlowChild::Kind::Line;
          const size_t colon = s.find(':');
          FixedAlign2 align;
          if (s.back() == 'c') align.x = FixedAlignment::Center;
          if (s.back() == 'b') align.y = FixedAlignment::End;
          const double need = colon == std::string::npos ? n : std::stod(s.substr(colon + 1));
          c.line = arena_.make<FlowLine>(FlowLine{line_frame(n, 40 + n), need, align});
          break;
        }
        case 's':
        case 'w':
        case 'r': {
          c.kind = FlowChild::Kind::RelSpacing;
          const size_t dot = s.find('.');
          if (s[0] == 'r') c.ratio = n;
          else c.abs = n;
          if (s[0] == 'w') {
            // In "w5.4" the dot separates two values, but n was read as 5.4. The spacing is
            // therefore read again as 5, and the weakness as 4.
            c.abs = std::stod(s.substr(1, dot - 1));
            c.weakness = static_cast<uint8_t>(std::stoi(s.substr(dot + 1)));
          }
          break;
        }
        default:
          c.kind = FlowChild::Kind::Tag;
          // Tag children share the one tag of this builder, so the builder must outlive their use.
          c.tag = &tag_;
      }
    }
  }
  std::vector<FlowChild>& list() { return list_; }

 private:
  FlowArena arena_;
  Tag tag_;
  std::vector<FlowChild> list_;
};

FlowConfig one_column(const Regions& regions) {
  FlowConfig config;
  config.columns = {1, regions.size.x, 0, Dir::Ltr};
  return config;
}

Regions line_regions(double h, std::vector<double> backlog = {},
                     std::optional<double> last = std::nullopt, Axes<bool> expand = {}) {
  return Regions{{100, h}, std::move(backlog), last, h, expand};
}

// Runs both ways over the same children and demands equal dumps and baselines wherever the
// one-step way gives an answer. For regions marked as taken it must also answer for every flow;
// for the others it may decline.
TEST(LineFlow, GivesTheCompositionsFrameOrLeavesTheFlowToIt) {
  const std::vector<std::vector<std::string>> flows = {
      {},
      {"L10"},
      {"t", "w5.4", "L10", "w5.5", "L10", "w5.4", "t"},
      {"L10", "s5", "w3.4", "t", "w8.4", "L10c"},
      {"w6.4", "t", "L10", "r0.1", "L12:30", "w2.5", "L10b", "w9.4"},
      {"t", "t"},
      {"L10b", "L0", "s0", "L30"},
  };
  struct Place {
    const char* what;
    Regions regions;
    bool taken;  // whether every flow above is composed in one step
  } places[] = {
      {"a tall region", line_regions(500), true},
      {"an endless one", line_regions(INFINITY), true},
      {"a short one, nothing after it", line_regions(25), true},
      {"a short one before another", line_regions(25, {500}), false},
      {"a short one, then the same again", line_regions(25, {}, 25.0), false},
      {"expanding", line_regions(500, {}, std::nullopt, {true, true}), true},
      {"expanding before another", line_regions(500, {500}, std::nullopt, {false, true}), false},
  };
  for (const Place& p : places) {
    bool all = true;
    for (const auto& spelling : flows) {
      const std::string what = std::string(p.what) + ", " + std::to_string(spelling.size()) +
                               " children";
      FlowEnv env;
      LineKids kids(spelling);
      const FlowConfig config = one_column(p.regions);
      auto quick = compose_line_flow(kids.list(), config, p.regions);
      SplitLocator split;
      auto whole = compose_flow(env.engine, kids.list(), config, split, p.regions);
      ASSERT_TRUE(whole.ok()) << what;
      // A single refusal clears this for the region, and the verdict comes after the last flow.
      all = all && quick.has_value();
      if (!quick) continue;
      ASSERT_EQ(quick->size(), 1u) << what;
      // The composition must also end after one frame. Expanding over two regions gives two, so an
      // answer from the one-step way would fail there on this count.
      ASSERT_EQ(whole->size(), 1u) << what;
      EXPECT_EQ(dump_frame((*quick)[0]), dump_frame((*whole)[0])) << what;
      EXPECT_EQ((*quick)[0].baseline, (*whole)[0].baseline) << what;
    }
    if (p.taken) {
      EXPECT_TRUE(all) << p.what;
    }
  }
}

TEST(LineFlow, LeavesPageFlowsColumnsAndOtherChildrenToTheComposition) {
  // The content is 10 + 5 + 10 = 25 tall, so a lack of room is not what the refusals below turn
  // on.
  const Regions regions = line_regions(500);
  LineKids lines({"L10", "s5", "L10"});
  FlowConfig root = one_column(regions);
  root.mode = FlowMode::Root;
  EXPECT_FALSE(compose_line_flow(lines.list(), root, regions));
  FlowConfig two = one_column(regions);
  // The count alone changes, and the width stays that of one column.
  two.columns.count = 2;
  EXPECT_FALSE(compose_line_flow(lines.list(), two, regions));
  // Appended last, because the two checks above need a list of lines and spacing to show that the
  // configuration is what gets refused.
  FlowChild& flush = lines.list().emplace_back();
  flush.kind = FlowChild::Kind::Flush;
  EXPECT_FALSE(compose_line_flow(lines.list(), one_column(regions), regions));
}

}  // namespace
}  // namespace orvel::layout
