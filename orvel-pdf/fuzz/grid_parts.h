// The tables, grids and cells the tag fuzz targets open: every table and
// grid shares one resolved grid (two columns, three rows, the first a
// header, black strokes with a red one on the middle row's right), and
// some cells are marked as repetitions of a header or footer.
//
// Contract: a cell's slot is its own among the six (counted per run by
// `next_slot`), so only a cell opened twice meets a taken slot; the cells
// of every second round of six span both columns.
#pragma once

#include <cstdint>

#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/model/table.h"
#include "orvel-library/visualize/color.h"

namespace orvel::pdf::fuzz {

namespace lib = orvel::library;

inline lib::CellGridPtr resolved_grid() {
  static const lib::CellGridPtr grid = [] {
    auto g = orvel::utils::make_rc<lib::CellGrid>();
    g->cols.resize(2);
    g->rows.resize(3);
    lib::AbsStroke black;
    black.paint = lib::Smart<lib::Paint>::of(lib::Paint::black());
    black.thickness = lib::Smart<double>::of(127.0);
    const lib::ResolvedStroke plain = lib::share_abs_stroke(black);
    lib::AbsStroke red = black;
    lib::Color c;
    c.process.space = lib::ColorSpace::Rgb;
    c.process.c[0] = 1;
    c.process.c[1] = 0;
    c.process.c[2] = 0;
    c.process.c[3] = 1;
    red.paint = lib::Smart<lib::Paint>::of(lib::Paint(c));
    for (int i = 0; i < 6; ++i) {
      lib::Cell cell;
      cell.stroke = {plain, plain, plain, plain};
      if (i == 3) {
        cell.stroke.right = lib::share_abs_stroke(red);
        cell.stroke_overridden.right = true;
      }
      g->entries.emplace_back(std::move(cell));
    }
    g->headers.push_back({lib::Header{{0, 1}, 1, false}, true});
    return lib::CellGridPtr(g);
  }();
  return grid;
}

// A table, a grid, a table cell or a grid cell, by bits 4 and 5 of
// `which`; bit 6 marks a cell as a repetition.
inline lib::Value grid_part(std::uint8_t which, std::uint32_t& next_slot) {
  auto place = [&](auto cell) {
    const std::uint32_t n = next_slot++;
    cell.x = lib::CellPosition::of(n % 6 % 2);
    cell.y = lib::CellPosition::of(n % 6 / 2);
    if (n / 6 % 2 == 1) cell.colspan = lib::PositiveInt{2};
    if (which & 0x40) cell.is_repeated = true;
    cell.body.v = lib::text_element_content("x");
    return lib::make_content(std::move(cell));
  };
  switch ((which >> 4) & 3) {
    case 0: {
      lib::TableElem t;
      t.grid = resolved_grid();
      return lib::make_content(std::move(t));
    }
    case 1: {
      lib::GridElem g;
      g.grid = resolved_grid();
      return lib::make_content(std::move(g));
    }
    case 2: return place(lib::TableCell{});
    default: return place(lib::GridCell{});
  }
}

}  // namespace orvel::pdf::fuzz
