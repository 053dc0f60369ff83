// The grid and table layouter: a resolved cell grid laid out over regions,
// one frame per region it occupies. Columns are sized first (relative,
// then auto by measuring their cells, then fractional); rows go down the
// regions one by one, relative rows resolved, auto rows measured, groups
// that must stay together kept together, headers repeated at the top and
// the footer at the bottom of each region; cells spanning rows are laid
// out once their rows are placed; fills and lines are drawn last, behind
// the cells.
//
//   FrameList frames = *lay_out_grid(elem, engine, locator, styles, regions);
//
// Contract: every call keeps its state to itself, so layouts run on any
// thread. The element must hold its resolved cell grid (a missing one is a
// broken invariant). Errors of the cells' layout are returned unchanged; a
// row that cannot be made finite fails with "cannot create grid with
// infinite width" or "... height" at the element's span. What does not fit
// and cannot move on overflows the last region.
#pragma once

#include "orvel-layout/flow/region.h"
#include "orvel-library/layout/grid/cell_grid.h"

namespace orvel::layout {

// The block routines of `grid` and `table`.
SourceResult<FrameList> lay_out_grid(const ContentValue& elem, EngineContext& engine,
                                     const Locator& locator, StyleChain styles,
                                     const Regions& regions);
SourceResult<FrameList> lay_out_table(const ContentValue& elem, EngineContext& engine,
                                      const Locator& locator, StyleChain styles,
                                      const Regions& regions);

// The layout of a resolved grid under the element's span.
SourceResult<FrameList> lay_out_cell_grid(const library::CellGridPtr& grid, EngineContext& engine,
                                          const Locator& locator, StyleChain styles,
                                          const Regions& regions, library::SpanBits span);

}  // namespace orvel::layout
