// What tagging reads of a table's or grid's resolved cell grid and of one
// cell element: the tracks with their gutters, header and footer rows,
// and each cell's position, spans, explicit kind, side strokes with their
// priorities and fill.
//
// Contract: the element must hold its resolved grid (layout stores it
// before any cell is laid out); without one these give the internal error
// and tagging stops. Positions are in track coordinates, as the contexts
// fold them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/value.h"
#include "orvel-pdf/tags/table_context.h"

namespace orvel::library {
class Paint;
}

namespace orvel::pdf {

// The grid of a table or grid element.
library::SourceResult<TableGridInput> table_grid_input(const library::Value& grid_elem);

// One table or grid cell inside the element `grid_elem`.
library::SourceResult<TableCellInput> table_cell_input(const library::Value& grid_elem,
                                                       const library::Value& cell_elem);

// A plain or spot colour paint as sRGB bytes; gradients and tilings none.
std::optional<std::array<std::uint8_t, 3>> paint_srgb(const library::Paint& paint);

}  // namespace orvel::pdf
