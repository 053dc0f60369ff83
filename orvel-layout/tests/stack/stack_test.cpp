// Stacks of filled blocks: spacing, fractions, alignment, direction and
// breaking across regions, read off the blocks' rectangles.
#include "orvel-layout/stack/stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "../elements/element_env.h"
#include "orvel-library/layout/dump_frame.h"
#include "../support/units.h"

namespace orvel::layout::testing {
namespace {

using orvel::layout::testing::kInf;

Regions stack_regions(double width, double height, std::vector<double> backlog = {},
                Axes<bool> expand = {false, false}) {
  Regions r;
  r.size = Size{width * kPt, height * kPt};
  r.full = r.size.y;
  for (double h : backlog) r.backlog.push_back(h * kPt);
  r.expand = expand;
  return r;
}

SourceResult<FrameList> stack(ElementEnv& env, std::string_view markup, const Regions& r) {
  return lay_out_stack(ContentValue{env.element(markup)}, env.engine, Locator{}, StyleChain(), r);
}

void collect_shapes(const Frame& f, Point at, std::string& out) {
  for (const FrameEntry& e : f.entries()) {
    const Point p = at + e.pos;
    if (e.item.kind() == FrameItem::Kind::Shape)
      out += (out.empty() ? "" : " ") + dump_pt(p.x) + "," + dump_pt(p.y);
    if (e.item.kind() == FrameItem::Kind::Group)
      collect_shapes(e.item.as_group().frame, p, out);
  }
}

// Per frame: "W×H: x,y x,y" of its rectangles in points, frames joined by " | ".
std::string layout_of(const FrameList& frames) {
  std::string out;
  for (const Frame& f : frames) {
    if (!out.empty()) out += " | ";
    std::string shapes;
    collect_shapes(f, Point{}, shapes);
    out += dump_pt(f.size.x) + "×" + dump_pt(f.size.y) + (shapes.empty() ? "" : ": ") + shapes;
  }
  return out;
}

#define A "block(width: 10pt, height: 10pt, fill: red)"
#define B "block(width: 20pt, height: 5pt, fill: blue)"

TEST(StackLayout, PlacesChildrenBySpacingFractionsAlignmentAndDirection) {
  struct Case {
    const char* markup;
    Regions regions;
    const char* layout;
  } cases[] = {
      // No children: the region's size where the caller expands, else 0.
      {"#stack()", stack_regions(100, 50, {}, {true, false}), "100×0"},
      {"#stack()", stack_regions(100, 50, {}, {false, true}), "0×50"},
      {"#stack(" A ", " B ")", stack_regions(100, 50), "20×15: 0,0 0,10"},
      {"#stack(spacing: 4pt, " A ", " B ")", stack_regions(100, 50), "20×19: 0,0 0,14"},
      // A fraction takes what is left of a finite region, expanding or not.
      {"#stack(" A ", 1fr, " B ")", stack_regions(100, 100), "20×100: 0,0 0,95"},
      {"#stack(" A ", 1fr, " B ")", stack_regions(100, 100, {}, {false, true}), "20×100: 0,0 0,95"},
      {"#stack(" A ", 1fr, " B ")", stack_regions(100, kInf), "20×15: 0,0 0,10"},
      {"#stack(" A ", 1fr, " B ", 3fr, " A ")", stack_regions(100, 105), "20×105: 0,0 0,30 0,95"},
      // Relative spacing: of the width across, of the full height down.
      {"#stack(dir: ltr, " A ", 50%, " B ")", stack_regions(100, 50), "80×10: 0,0 60,0"},
      {"#stack(" A ", 50%, " B ")", stack_regions(100, 40), "20×35: 0,0 0,30"},
      // Explicit spacing and `h` stand in for `spacing`; a `v` across is a child.
      {"#stack(dir: ltr, spacing: 4pt, " A ", 1pt, " B ")", stack_regions(100, 50), "31×10: 0,0 11,0"},
      {"#stack(dir: ltr, spacing: 4pt, " A ", h(2pt), " B ")", stack_regions(100, 50),
       "32×10: 0,0 12,0"},
      {"#stack(dir: ltr, spacing: 4pt, " A ", v(2pt), " B ")", stack_regions(100, 50),
       "38×10: 0,0 18,0"},
      // The ruler only moves forward: a bottom child takes the later ones along.
      // (The align element's own path needs the paged rules; a styled child
      // takes the alignment its styles set.)
      {"#stack({set align(bottom); " A "}, " B ")", stack_regions(100, 50, {}, {false, true}),
       "20×50: 0,35 0,45"},
      {"#stack(" B ", {set align(bottom); " A "})", stack_regions(100, 50, {}, {false, true}),
       "20×50: 0,0 0,40"},
      {"#stack({set align(center); " A "}, " B ")", stack_regions(100, 50), "20×15: 5,0 0,10"},
      {"#stack(dir: btt, " A ", " B ")", stack_regions(100, 50), "20×15: 0,5 0,0"},
      {"#stack(dir: rtl, " A ", " B ")", stack_regions(100, 50), "30×10: 20,0 0,0"},
      // Backwards, still aligned to the top: the children keep together.
      {"#stack(dir: btt, " A ", " B ")", stack_regions(100, 50, {}, {false, true}), "20×50: 0,5 0,0"},
      {"#stack(dir: btt, {set align(bottom); " A "}, " B ")", stack_regions(100, 50, {}, {false, true}),
       "20×50: 0,40 0,0"},
  };
  for (const Case& c : cases) {
    ElementEnv env;
    auto frames = stack(env, c.markup, c.regions);
    ASSERT_TRUE(frames) << c.markup << ": " << ElementEnv::errors_of(frames);
    EXPECT_EQ(layout_of(*frames), c.layout) << c.markup;
  }
}

TEST(StackLayout, BreaksAcrossRegions) {
  struct Case {
    const char* markup;
    Regions regions;
    const char* layout;
  } cases[] = {
      // A region already used up is closed empty before the first child.
      {"#stack(" A ")", stack_regions(100, 0, {50}), "0×0 | 10×10: 0,0"},
      // Spacing beyond what is left counts only the rest as used; the child
      // after it still moves by the whole amount.
      {"#stack(" A ", 30pt, " B ")", stack_regions(100, 20), "20×20: 0,0 0,40"},
      // A breakable block splits: one frame per region, a region closed between.
      {"#stack(" A ", block(breakable: true, height: 30pt, fill: red))", stack_regions(100, 20, {50}),
       "10×20: 0,0 0,10 | 0×20: 0,0"},
  };
  for (const Case& c : cases) {
    ElementEnv env;
    auto frames = stack(env, c.markup, c.regions);
    ASSERT_TRUE(frames) << c.markup << ": " << ElementEnv::errors_of(frames);
    EXPECT_EQ(layout_of(*frames), c.layout) << c.markup;
  }
}

Frame stack_filled(double width, double height) {
  Frame f(Size{width * kPt, height * kPt});
  push_frame_item(f, Point{}, FrameItem::shape(make_rc<Shape>()));
  return f;
}

TEST(StackLayout, AChildTooTallForItsRegionOverflowsIt) {
  // The region's frame keeps to the region, the child reaches beyond it,
  // and the region counts as full for the next child.
  StackState s = stack_new(stack_regions(100, 20, {50}), Dir::Ttb, kDetachedSpan, Locator{},
                           StyleChain());
  ASSERT_TRUE(stack_push_frames(s, {stack_filled(10, 30)}, StackAlign{}));
  EXPECT_DOUBLE_EQ(s.regions.size.y, -10 * kPt);
  ASSERT_TRUE(stack_region_full(s));
  ASSERT_TRUE(stack_finish_region(s));
  ASSERT_TRUE(stack_push_frames(s, {stack_filled(20, 5)}, StackAlign{}));
  auto frames = stack_finish(std::move(s));
  ASSERT_TRUE(frames);
  EXPECT_EQ(layout_of(*frames), "10×20: 0,0 | 20×5: 0,0");
}

// A soft frame of `height` points holding `items` shapes, one a point
// further down each.
Frame stack_items_frame(size_t items, double height, FrameKind kind = FrameKind::Soft) {
  Frame f(Size{10 * kPt, height * kPt});
  f.kind = kind;
  for (size_t i = 0; i < items; ++i)
    push_frame_item(f, Point{0, static_cast<double>(i) * kPt}, FrameItem::shape(make_rc<Shape>()));
  return f;
}

TEST(StackLayout, ARegionHoldsItsChildrenAsPlacingThemOneByOneWould) {
  // Small soft children are dissolved into the region's frame, larger and
  // hard ones become groups, empty ones leave nothing; a list another
  // frame still holds is copied, one the stack alone holds is taken.
  struct Child {
    size_t items;
    double height;
    FrameKind kind = FrameKind::Soft;
    bool held = false;  // also held outside the stack
  };
  const Child hard{1, 2, FrameKind::Hard};
  struct Case {
    const char* what;
    std::vector<Child> children;
  } cases[] = {
      {"one small child", {{1, 3}}},
      {"small children", {{1, 3}, {2, 3}, {5, 6}}},
      {"an empty first child", {{0, 3}, {3, 3}}},
      {"a large child between", {{1, 3}, {6, 7}, {1, 1}}},
      {"a hard child", {{2, 3}, hard, {1, 1}}},
      {"held lists", {{2, 4, FrameKind::Soft, true}, {1, 2}, {2, 4, FrameKind::Soft, true}}},
  };
  for (const Case& c : cases) {
    StackState s = stack_new(stack_regions(100, 100), Dir::Ttb, kDetachedSpan, Locator{},
                             StyleChain());
    Frame expected(Size{0, 0});
    std::vector<Frame> held;
    double y = 0;
    for (const Child& spec : c.children) {
      Frame child = stack_items_frame(spec.items, spec.height, spec.kind);
      push_child_frame(expected, Point{0, y},
                       stack_items_frame(spec.items, spec.height, spec.kind));
      if (spec.held) held.push_back(child);
      FrameList one;
      one.push_back(std::move(child));
      ASSERT_TRUE(stack_push_frames(s, std::move(one), StackAlign{})) << c.what;
      y += spec.height * kPt;
    }
    expected.size = Size{10 * kPt, y};
    auto frames = stack_finish(std::move(s));
    ASSERT_TRUE(frames) << c.what;
    ASSERT_EQ(frames->size(), 1u) << c.what;
    EXPECT_EQ(dump_frame((*frames)[0]), dump_frame(expected)) << c.what;
    for (const Frame& f : held) {
      ASSERT_EQ(f.item_count(), 2u) << c.what;
      EXPECT_EQ(f.entries()[1].pos.y, 1 * kPt) << c.what;
    }
  }
}

TEST(StackLayout, AJoinedChildPlacesItsPartsAsTheFrameTheyMakeWould) {
  // Each case is pushed twice: the joined children as joined, and as the
  // frame their parts make when pushed into an empty one of their size;
  // the regions' frames must be the same.
  struct Child {
    size_t first = 0;   // items of the first part; a plain child's items
    size_t second = 0;  // items of the second part
    Point first_at;
    Point second_at;
    bool joined = true;
    double height = 4;
  };
  auto join = [](size_t first, size_t second, Point first_at, Point second_at) {
    return Child{first, second, first_at, second_at, true, 4};
  };
  const Child plain{1, 0, {}, {}, false, 3};
  const Child large{6, 0, {}, {}, false, 7};
  const Child mark_and_body = join(1, 1, Point{2 * kPt, 0}, Point{5 * kPt, 1 * kPt});
  struct Case {
    const char* what;
    Dir dir;
    StackAlign align;
    std::vector<Child> children;
    bool break_after_first = false;
    // For the last child: one that waits for the region to close after
    // the others went to their places as they came.
    std::optional<StackAlign> last_align = std::nullopt;
  } cases[] = {
      {"joined only", Dir::Ttb, {}, {mark_and_body, mark_and_body, mark_and_body}},
      {"after and before plain ones", Dir::Ttb, {}, {plain, mark_and_body, large, mark_and_body}},
      {"parts at the origin", Dir::Ttb, {}, {join(2, 3, {}, {}), join(1, 2, {}, Point{0, 1 * kPt})}},
      {"an empty first part", Dir::Ttb, {}, {join(0, 2, {}, Point{3 * kPt, 0}), plain}},
      {"no items at all", Dir::Ttb, {}, {join(0, 0, {}, {}), mark_and_body}},
      {"centred across, upwards", Dir::Btt,
       {FixedAlignment::Center, FixedAlignment::Start}, {plain, mark_and_body, mark_and_body}},
      {"across a region break", Dir::Ttb, {}, {mark_and_body, mark_and_body, plain}, true},
      {"horizontal", Dir::Ltr, {}, {mark_and_body, plain, mark_and_body}},
      {"a centred one last", Dir::Ttb, {}, {mark_and_body, plain, mark_and_body}, false,
       StackAlign{FixedAlignment::Center, FixedAlignment::Start}},
      {"a bottom one last", Dir::Ttb, {}, {plain, mark_and_body, mark_and_body}, false,
       StackAlign{FixedAlignment::Start, FixedAlignment::End}},
  };
  auto part = [](size_t items) { return items ? stack_items_frame(items, 2) : Frame(); };
  for (const Case& c : cases) {
    StackState joined = stack_new(stack_regions(100, 100), c.dir, kDetachedSpan, Locator{},
                                  StyleChain());
    StackState built = stack_new(stack_regions(100, 100), c.dir, kDetachedSpan, Locator{},
                                 StyleChain());
    for (size_t i = 0; i < c.children.size(); ++i) {
      const Child& spec = c.children[i];
      const Size size{10 * kPt, spec.height * kPt};
      const StackAlign align =
          i + 1 == c.children.size() && c.last_align ? *c.last_align : c.align;
      if (!spec.joined) {
        ASSERT_TRUE(stack_push_frames(joined, {stack_items_frame(spec.first, spec.height)},
                                      align));
        ASSERT_TRUE(stack_push_frames(built, {stack_items_frame(spec.first, spec.height)},
                                      align));
      } else {
        stack_push_joined(joined, size, spec.first_at, part(spec.first), spec.second_at,
                          part(spec.second), align);
        Frame row(size);
        push_child_frame(row, spec.first_at, part(spec.first));
        push_child_frame(row, spec.second_at, part(spec.second));
        ASSERT_TRUE(stack_push_frames(built, {std::move(row)}, align));
      }
      if (i == 0 && c.break_after_first) {
        ASSERT_TRUE(stack_finish_region(joined));
        ASSERT_TRUE(stack_finish_region(built));
      }
    }
    auto from_joined = stack_finish(std::move(joined));
    auto from_built = stack_finish(std::move(built));
    ASSERT_TRUE(from_joined && from_built) << c.what;
    ASSERT_EQ(from_joined->size(), from_built->size()) << c.what;
    for (size_t i = 0; i < from_built->size(); ++i)
      EXPECT_EQ(dump_frame((*from_joined)[i]), dump_frame((*from_built)[i])) << c.what;
  }
}

TEST(StackLayout, AChildAtTheOriginKeepsItsItemsWhereTheyAre) {
  // A child placed at (0, 0) after one of no height is not moved at all,
  // so a signed zero in its items stays as it is.
  Frame flat = stack_items_frame(1, 0);
  Frame child(Size{10 * kPt, 5 * kPt});
  push_frame_item(child, Point{-0.0, -0.0}, FrameItem::shape(make_rc<Shape>()));
  StackState s = stack_new(stack_regions(100, 100), Dir::Ttb, kDetachedSpan, Locator{},
                           StyleChain());
  ASSERT_TRUE(stack_push_frames(s, {flat}, StackAlign{}));
  ASSERT_TRUE(stack_push_frames(s, {child}, StackAlign{}));
  auto frames = stack_finish(std::move(s));
  ASSERT_TRUE(frames);
  ASSERT_EQ((*frames)[0].item_count(), 2u);
  const Point at = (*frames)[0].entries()[1].pos;
  EXPECT_TRUE(std::signbit(at.x) && std::signbit(at.y));
}

TEST(StackLayout, InfiniteFramesFail) {
  // Expanding into infinite space: along the axis (the children do not
  // expand there) or without children at all.
  struct Case {
    const char* markup;
    Axes<bool> expand;
  } cases[] = {
      {"#stack()", {true, true}},
      {"#stack(" A ")", {false, true}},
      {"#stack(dir: ltr, " A ", " B ")", {true, false}},
  };
  for (const Case& c : cases) {
    ElementEnv env;
    auto frames = stack(env, c.markup, stack_regions(kInf, kInf, {}, c.expand));
    EXPECT_EQ(ElementEnv::errors_of(frames), "stack spacing is infinite\n") << c.markup;
  }
  ElementEnv env;
  auto gap = stack(env, "#stack(" A ", calc.inf * 1pt, " B ")", stack_regions(100, 50));
  EXPECT_EQ(ElementEnv::errors_of(gap), "stack spacing is infinite\n");
  auto unbounded = stack(env, "#stack(" A ", calc.inf * 1pt, " B ")", stack_regions(100, kInf));
  EXPECT_EQ(ElementEnv::errors_of(unbounded), "stack spacing is infinite\n");
}

}  // namespace
}  // namespace orvel::layout::testing
