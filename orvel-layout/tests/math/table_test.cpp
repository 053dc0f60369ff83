// Math tables over the fixture font at 10pt: cells of A (6 × 7pt) and v
// (5 × 5pt), columns 5pt apart, rows 2pt apart; every row at least as tall
// as a 7pt "(" (5.6pt up, 1.4pt down); the axis 2.5pt.
#include <gtest/gtest.h>

#include "construct_fixture.h"
#include "orvel-layout/math/constructs.h"
#include "orvel-library/math/ir/grid.h"

namespace orvel::layout::math {
namespace {

using namespace testing;
using library::math::AugmentOffsets;
using library::math::ResolvedAugment;
using library::math::TableItem;

// Rows of cells, each cell its segments' texts.
using Grid = std::vector<std::vector<std::vector<const char*>>>;

std::unique_ptr<TableItem> table(const StyleChain& chain, const Grid& grid, uint8_t align = 1) {
  auto p = std::make_unique<TableItem>();
  for (const auto& row : grid) {
    std::vector<MathItems> cells;
    for (const auto& cell : row) {
      MathItems segments;
      for (const char* text : cell) segments.push_back(glyph(chain, text));
      cells.push_back(std::move(segments));
    }
    p->rows.push_back(std::move(cells));
  }
  p->column_gap = {0, pt_units(5)};
  p->row_gap = {0, pt_units(2)};
  p->align = align;
  p->alternation = 2;
  return p;
}

std::shared_ptr<const ResolvedAugment> augment(AugmentOffsets hline, AugmentOffsets vline) {
  auto a = std::make_shared<ResolvedAugment>();
  a->hline = std::move(hline);
  a->vline = std::move(vline);
  return a;
}

struct TableLine {
  double x0, y0, x1, y1;
};

std::vector<TableLine> table_lines_of(const Frame& frame) {
  std::vector<TableLine> out;
  for (const Placed& p : of_kind(flatten(frame), FrameItem::Kind::Shape)) {
    const Point to = p.shape->geometry.line_to;
    out.push_back({p.pos.x / kPt, p.pos.y / kPt, (p.pos.x + to.x) / kPt, (p.pos.y + to.y) / kPt});
  }
  return out;
}

TEST(TableLayout, CellsLinesAndAxis) {
  struct Case {
    const char* name;
    Grid grid;
    uint8_t align;
    AugmentOffsets hline, vline;
    double width, height;
    std::vector<Point> texts;  // baselines, in drawing order
    std::vector<TableLine> lines;
  };
  const Case cases[] = {
      // Lower than the strut: 5.6 + 1.4.
      {"short row", {{{"v"}}}, 1, {}, {}, 5, 7, {{0, 5.6}}, {}},
      // Rows 8.4 and 7pt tall, 2pt apart; v 1pt in from either side.
      {"align end", {{{"A"}}, {{"v"}}}, 2, {}, {}, 6, 17.4, {{0, 7}, {1, 16}}, {}},
      {"align center", {{{"A"}}, {{"v"}}}, 1, {}, {}, 6, 17.4, {{0, 7}, {0.5, 16}}, {}},
      // Segments meet at the point 6pt in, whatever the alignment.
      {"alignment point", {{{"A", "v"}}, {{"v", "A"}}}, 2, {}, {}, 12, 18.8,
       {{0, 7}, {6, 7}, {1, 17.4}, {6, 17.4}}, {}},
      // Columns at 0, 11 and 22pt: the line half a gap right of the first.
      {"augment 1", {{{"A"}, {"A"}, {"A"}}, {{"A"}, {"A"}, {"A"}}}, 1, {}, {1}, 28, 18.8,
       {{0, 7}, {0, 17.4}, {11, 7}, {11, 17.4}, {22, 7}, {22, 17.4}},
       {{8.5, 0, 8.5, 18.8}}},
      // −1 of three columns is the line after the second.
      {"vline -1", {{{"A"}, {"A"}, {"A"}}}, 1, {}, {-1}, 28, 8.4,
       {{0, 7}, {11, 7}, {22, 7}}, {{19.5, 0, 19.5, 8.4}}},
      // A gap above and one below, each with its line in the middle.
      {"hline 0 and 2", {{{"A"}}, {{"A"}}}, 1, {0, 2}, {}, 6, 22.8, {{0, 9}, {0, 19.4}},
       {{0, 1, 6, 1}, {0, 21.8, 6, 21.8}}},
      // The line at 1 in the middle of the gap between the rows.
      {"hline 0 and 1", {{{"A"}}, {{"A"}}}, 1, {0, 1}, {}, 6, 20.8, {{0, 9}, {0, 19.4}},
       {{0, 1, 6, 1}, {0, 11.4, 6, 11.4}}},
      // Written twice, drawn twice.
      {"hline twice", {{{"A"}}, {{"A"}}}, 1, {1, 1}, {}, 6, 18.8, {{0, 7}, {0, 17.4}},
       {{0, 9.4, 6, 9.4}, {0, 9.4, 6, 9.4}}},
  };
  for (const Case& c : cases) {
    ConstructEnv env;
    TextStyles s = fixture_styles();
    const StyleChain chain = s.chain();
    auto p = table(chain, c.grid, c.align);
    if (!c.hline.empty() || !c.vline.empty()) p->augment = augment(c.hline, c.vline);
    MathIrItem item = component(chain, std::move(p));
    const FrameFragment f = env.frame_of(item, chain);
    EXPECT_NEAR(f.frame.size.x / kPt, c.width, kEps) << c.name;
    EXPECT_NEAR(f.frame.size.y / kPt, c.height, kEps) << c.name;
    // The table's middle on the axis.
    EXPECT_NEAR(*f.frame.baseline / kPt, c.height / 2 + 2.5, kEps) << c.name;
    const std::vector<Placed> texts = of_kind(flatten(f.frame), FrameItem::Kind::Text);
    ASSERT_EQ(texts.size(), c.texts.size()) << c.name;
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_NEAR(texts[i].pos.x / kPt, c.texts[i].x, kEps) << c.name << " text " << i;
      EXPECT_NEAR(texts[i].pos.y / kPt, c.texts[i].y, kEps) << c.name << " text " << i;
    }
    const std::vector<TableLine> lines = table_lines_of(f.frame);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_NEAR(lines[i].x0, c.lines[i].x0, kEps) << c.name << " line " << i;
      EXPECT_NEAR(lines[i].y0, c.lines[i].y0, kEps) << c.name << " line " << i;
      EXPECT_NEAR(lines[i].x1, c.lines[i].x1, kEps) << c.name << " line " << i;
      EXPECT_NEAR(lines[i].y1, c.lines[i].y1, kEps) << c.name << " line " << i;
    }
  }
}

TEST(TableLayout, EmptyTable) {
  ConstructEnv env;
  TextStyles s = fixture_styles();
  const StyleChain chain = s.chain();
  for (bool empty_row : {false, true}) {
    auto p = std::make_unique<TableItem>();
    if (empty_row) p->rows.emplace_back();
    MathIrItem item = component(chain, std::move(p));
    const FrameFragment f = env.frame_of(item, chain);
    EXPECT_EQ(f.frame.size.x, 0);
    EXPECT_EQ(f.frame.size.y, 0);
  }
}

TEST(TableLayout, LineStrokes) {
  // Automatic lines are 0.05 em thick with square caps, in script size of
  // the script size (7pt: 0.35pt); a given stroke keeps the other parts.
  struct Case {
    const char* name;
    MathSize size;
    std::optional<double> thickness_pt;
    double expected;
  };
  const Case cases[] = {
      {"text", MathSize::Text, std::nullopt, 0.5},
      {"script", MathSize::Script, std::nullopt, 0.35},
      {"given", MathSize::Text, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    ConstructEnv env;
    TextStyles cells = fixture_styles(), outer = fixture_styles();
    outer.with_style(math_size_style(c.size));
    auto p = table(cells.chain(), {{{"A"}, {"A"}}});
    auto a = std::make_shared<ResolvedAugment>();
    a->vline = {1};
    if (c.thickness_pt) {
      AbsStroke given;
      given.thickness = Smart<double>::of(pt_units(*c.thickness_pt));
      a->stroke = Smart<AbsStroke>::of(given);
    }
    p->augment = a;
    const StyleChain chain = outer.chain();
    MathIrItem item = component(chain, std::move(p));
    const FrameFragment f = env.frame_of(item, chain);
    const std::vector<Placed> shapes = of_kind(flatten(f.frame), FrameItem::Kind::Shape);
    ASSERT_EQ(shapes.size(), 1u) << c.name;
    ASSERT_TRUE(shapes[0].shape->stroke) << c.name;
    EXPECT_NEAR(shapes[0].shape->stroke->thickness / kPt, c.expected, kEps) << c.name;
    EXPECT_EQ(shapes[0].shape->stroke->cap, LineCap::Square) << c.name;
    EXPECT_FALSE(shapes[0].shape->fill) << c.name;
  }
}

}  // namespace
}  // namespace orvel::layout::math
