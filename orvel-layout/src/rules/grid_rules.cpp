// The rules of grids, tables and their cells: the grid and the table hand
// their resolved cell grid to the grid layouter in a block; a cell shows
// its body padded by its inset and aligned, as the resolver settled them.
#include "../rules/rule_support.h"
#include "orvel-layout/grid/grid.h"
#include "orvel-layout/rules/building_blocks.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/model/table.h"

namespace orvel::layout {

using namespace rules;
namespace lib = library;

namespace {

template <class E>
SourceResult<Value> cell_rule(const Value& elem, StyleChain styles) {
  const E& cell = as<E>(elem);
  const lib::CellInset inset =
      lib::field_get_or_style<&E::inset>(cell, styles).value_or(lib::CellInset::auto_());
  const lib::SmartAlignment align =
      lib::field_get_or_style<&E::align>(cell, styles).value_or(lib::SmartAlignment::auto_());
  return show_cell_content(cell.body.v, inset.custom, align.custom);
}

}  // namespace

SourceResult<Value> paged_show_rule_grid(const Value& elem, EngineContext&, StyleChain) {
  return block_of_multi(elem, lay_out_grid);
}
SourceResult<Value> paged_show_rule_table(const Value& elem, EngineContext&, StyleChain) {
  return block_of_multi(elem, lay_out_table);
}
SourceResult<Value> paged_show_rule_grid_cell(const Value& elem, EngineContext&,
                                              StyleChain styles) {
  return cell_rule<lib::GridCell>(elem, styles);
}
SourceResult<Value> paged_show_rule_table_cell(const Value& elem, EngineContext&,
                                               StyleChain styles) {
  return cell_rule<lib::TableCell>(elem, styles);
}

}  // namespace orvel::layout
