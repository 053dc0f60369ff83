// The grid tests' material: resolved grids built directly (cells placed by
// hand, every other position filled with an empty cell), cells whose body
// is a block of a fixed size or text of the flow tests' stand-in lines,
// and readers of the laid-out frames (where each block ended up, which
// shapes were drawn).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../flow/flow_fixture.h"
#include "../../src/grid/grid_layout.h"
#include "orvel-library/layout/block.h"
#include "../support/units.h"

namespace orvel::layout::testing {


// A block of w × h points (hard, so it stays one group in the frames).
Value sized_block(double w_pt, double h_pt);
// A block of the given height that may break across regions.
Value breakable_block(double h_pt);

struct PlacedCell {
  uint64_t x = 0, y = 0;
  Cell cell;
};
Cell cell_of(Value body, uint64_t colspan = 1, uint64_t rowspan = 1);
Cell filled(Cell cell, Paint fill);
Cell stroked(Cell cell, AbsStroke stroke, bool overridden = false);

struct GridSpec {
  std::vector<Sizing> cols;
  std::vector<Sizing> rows;
  std::vector<Sizing> col_gutter;
  std::vector<Sizing> row_gutter;
  size_t row_count = 0;  // cell rows; at least enough for the placed cells
  std::vector<PlacedCell> cells;
  std::vector<std::vector<library::Line>> vlines, hlines;
  std::vector<Repeatable<Header>> headers;
  std::optional<Repeatable<Footer>> footer;
};
GridSpec basic(std::vector<Sizing> cols, std::vector<Sizing> rows, std::vector<Sizing> col_gutter,
                std::vector<Sizing> row_gutter, size_t row_count, std::vector<PlacedCell> cells);
// Every position no placed cell covers gets an empty cell.
CellGridPtr make_grid(const GridSpec& spec);

Sizing auto_();
Sizing pt(double v);
Sizing fr(double v);
Sizing ratio(double v);

Regions regions_of_heights(double width_pt, std::vector<double> heights_pt,
                           std::optional<double> last_pt = std::nullopt);

// A hard group found in the frames: its position from the region frame's
// origin and its size, in points.
struct FoundBlock {
  double x = 0, y = 0, w = 0, h = 0;
};
std::vector<FoundBlock> blocks_in(const Frame& frame);
// The shapes drawn straight into the region frame, in drawing order.
struct FoundShape {
  Point pos;  // points
  const Shape* shape = nullptr;
};
std::vector<FoundShape> top_shapes(const Frame& frame);

SourceResult<FrameList> lay_out(FlowEnv& env, const CellGridPtr& grid, const Regions& regions,
                                StyleChain styles = StyleChain());

// The flow tests' routines with a stand-in cell rule: a grid cell realizes
// as its body alone, so a cell element can be laid out as a cell's body and
// carry its introspection tags.
const Routines& cell_routines();
// A grid cell element around `body`, at the position given.
Value grid_cell_elem(Value body, uint64_t x = 0, uint64_t y = 0);

}  // namespace orvel::layout::testing
