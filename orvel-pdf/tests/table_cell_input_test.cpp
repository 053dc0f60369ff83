// Table and grid cells from their elements into the contexts: the resolved
// grid's tracks, header and footer rows with gutters folded, each cell's
// position, kind, side strokes with their priorities and fill, and the
// placement of a closing cell group through the groups that do not count.
#include <gtest/gtest.h>

#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/model/table.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/tags/tag_drawing.h"
#include "orvel-pdf/tags/table_input.h"

using namespace orvel::pdf;
namespace lib = orvel::library;

namespace {

lib::Paint rgb_paint(float r, float g, float b) {
  lib::Color c;
  c.process.space = lib::ColorSpace::Rgb;
  c.process.c[0] = r;
  c.process.c[1] = g;
  c.process.c[2] = b;
  c.process.c[3] = 1;
  return lib::Paint(c);
}

lib::ResolvedStroke stroke(lib::Paint paint, double points) {
  lib::AbsStroke s;
  s.paint = lib::Smart<lib::Paint>::of(std::move(paint));
  s.thickness = lib::Smart<double>::of(points * lib::kUnitsPerPt);
  return lib::share_abs_stroke(std::move(s));
}

// A 2 x 3 grid of cells with gutters between them (3 x 5 tracks): a
// header on the first row, a footer on the last, and the middle right cell
// stroked red on its right side by its own setting and filled blue.
lib::CellGridPtr gutter_grid() {
  auto grid = orvel::utils::make_rc<lib::CellGrid>();
  grid->has_gutter = true;
  grid->cols.resize(3);
  grid->rows.resize(5);
  for (int i = 0; i < 6; ++i) {
    lib::Cell cell;
    const lib::ResolvedStroke black = stroke(lib::Paint::black(), 1);
    cell.stroke = {black, black, black, black};
    if (i == 3) {
      cell.stroke.right = stroke(rgb_paint(1, 0, 0), 2);
      cell.stroke_overridden.right = true;
      cell.fill = rgb_paint(0, 0, 1);
    }
    grid->entries.emplace_back(std::move(cell));
  }
  grid->headers.push_back({lib::Header{{0, 2}, 1, false}, true});
  grid->footer = lib::Repeatable<lib::Footer>{lib::Footer{3, 5, 1}, true};
  return grid;
}

lib::Value table_with(std::optional<lib::CellGridPtr> grid) {
  lib::TableElem table;
  table.grid = std::move(grid);
  return lib::make_content(std::move(table));
}

lib::Value table_cell(std::uint64_t x, std::uint64_t y, std::optional<lib::CellKind> kind = {}) {
  lib::TableCell cell;
  cell.x = lib::CellPosition::of(x);
  cell.y = lib::CellPosition::of(y);
  if (kind) cell.kind = lib::SmartCellKind::of(*kind);
  return lib::make_content(std::move(cell));
}

std::string first_cell_message(const lib::DiagList& errors) {
  return errors.empty() ? "" : std::string(std::string_view(errors[0].message));
}

}  // namespace

TEST(TableCellInput, GridRowsFoldTheirGutters) {
  auto in = table_grid_input(table_with(gutter_grid()));
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(in.value().columns, 3u);
  EXPECT_EQ(in.value().rows, 5u);
  EXPECT_TRUE(in.value().gutters);
  // The header's range runs over the gutter below it and the footer's
  // from the gutter above: both cover exactly their cell rows.
  ASSERT_EQ(in.value().headers.size(), 1u);
  EXPECT_EQ(in.value().headers[0].start, 0u);
  EXPECT_EQ(in.value().headers[0].end, 1u);
  ASSERT_TRUE(in.value().footer.has_value());
  EXPECT_EQ(*in.value().footer, (std::pair<std::uint32_t, std::uint32_t>{2, 3}));

  const TableContext table = new_table_context(in.value(), 0, 0);
  EXPECT_EQ(table.columns, 2u);
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[0].first, TableRowKind::Header);
  EXPECT_EQ(table.rows[1].first, TableRowKind::Body);
  EXPECT_EQ(table.rows[2].first, TableRowKind::Footer);
}

TEST(TableCellInput, CellSidesPrioritiesAndFill) {
  const lib::Value table = table_with(gutter_grid());
  auto plain = table_cell_input(table, table_cell(0, 1));
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain.value().x, 0u);
  EXPECT_EQ(plain.value().y, 2u);  // the track of cell row 1
  EXPECT_FALSE(plain.value().kind.has_value());
  EXPECT_FALSE(plain.value().fill.has_value());
  ASSERT_TRUE(plain.value().sides[2].stroke.has_value());
  EXPECT_EQ(plain.value().sides[2].priority, 0);
  EXPECT_EQ(plain.value().sides[2].stroke->color, (std::array<std::uint8_t, 3>{0, 0, 0}));

  auto own = table_cell_input(table, table_cell(1, 1, lib::CellKind::header(2, lib::HeaderScope::Row)));
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(own.value().x, 2u);
  EXPECT_EQ(own.value().kind, TableCellKind::Header);
  EXPECT_EQ(own.value().level, 2);
  EXPECT_EQ(own.value().scope, TableHeaderScope::Row);
  EXPECT_EQ(own.value().fill, (std::array<std::uint8_t, 3>{0, 0, 255}));
  const TableSide& right = own.value().sides[2];
  EXPECT_EQ(right.priority, 1);  // the cell's own stroke beats the table's
  EXPECT_EQ(right.stroke->color, (std::array<std::uint8_t, 3>{255, 0, 0}));
  EXPECT_EQ(right.stroke->thickness, 2.0f);
  EXPECT_FALSE(stroke_eq(*right.stroke, *own.value().sides[0].stroke));
}

TEST(TableCellInput, GradientStrokesHaveNoColourButStayApart) {
  auto grid = orvel::utils::make_rc<lib::CellGrid>();
  grid->cols.resize(2);
  grid->rows.resize(1);
  for (int i = 0; i < 2; ++i) {
    lib::Cell cell;
    cell.stroke.left = stroke(lib::Paint(orvel::utils::make_rc<lib::GradientRecord>()), 1);
    grid->entries.emplace_back(std::move(cell));
  }
  const lib::Value table = table_with(lib::CellGridPtr(grid));
  auto a = table_cell_input(table, table_cell(0, 0));
  auto b = table_cell_input(table, table_cell(1, 0));
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_FALSE(a.value().sides[0].stroke->color.has_value());
  EXPECT_FALSE(stroke_eq(*a.value().sides[0].stroke, *b.value().sides[0].stroke));
}

TEST(TableCellInput, WithoutItsGridOrOutsideItIsAnInternalError) {
  auto no_grid = table_grid_input(table_with(std::nullopt));
  ASSERT_FALSE(no_grid.ok());
  EXPECT_NE(first_cell_message(no_grid.error()).find("without its resolved grid"), std::string::npos);
  auto outside = table_cell_input(table_with(gutter_grid()), table_cell(5, 0));
  ASSERT_FALSE(outside.ok());
  EXPECT_NE(first_cell_message(outside.error()).find("outside its grid"), std::string::npos);
}

// A cell closing under a paragraph of its table waits in the table's
// context instead of joining a parent; a second cell on its anchor stops.
TEST(TableCellInput, ClosingCellsGoIntoTheirTable) {
  PdfExportOptions options;
  TagState state{TagTreeBuilder(options)};
  TagTreeBuilder& t = state.tree;
  const lib::Value table = table_with(gutter_grid());
  TagGroup tg;
  tg.kind = TagGroupKind::Table;
  tg.parent = kRootGroup;
  tg.payload.element = table;
  tg.payload.context = t.tables.push({});
  const TagGroupId tid = t.groups.push(std::move(tg));
  t.tables.get(0) = new_table_context(table_grid_input(table).value(), tid, 0);
  TagGroup par;
  par.kind = TagGroupKind::Paragraph;
  par.parent = tid;
  const TagGroupId pid = t.groups.push(std::move(par));

  auto cell_group = [&](std::uint64_t x, std::uint64_t y) {
    TagGroup g;
    g.kind = TagGroupKind::TableCell;
    g.parent = pid;
    g.payload.element = table_cell(x, y);
    PreparedTag td;
    td.kind = StructureKind::TD;
    g.payload.context = t.tags.push(std::move(td));
    return t.groups.push(std::move(g));
  };
  PdfDocument doc(WriterSettings{});
  Surface surface = doc.start_page({100, 100, std::nullopt, std::nullopt});
  const TagGroupId first = cell_group(1, 1);
  ASSERT_TRUE(close_group(state, surface, first).ok());
  const TableCellEntry& slot = t.tables.get(0).cells[1 * 2 + 1];
  EXPECT_EQ(slot.state, TableCellEntry::State::Body);
  EXPECT_EQ(slot.group, first);
  EXPECT_EQ(t.groups.get(first).parent, tid);
  EXPECT_TRUE(t.groups.get(pid).children.empty());

  auto twice = close_group(state, surface, cell_group(1, 1));
  ASSERT_FALSE(twice.ok());
  EXPECT_NE(first_cell_message(twice.error()).find("placed twice"), std::string::npos);
  doc.finish_page();
}
