// The table family of elements (`table`, `table.cell`, `table.hline`,
// `table.vline`, `table.header`, `table.footer`): the grid's twins
// (layout/grid/grid.h) with their own records, so that set and show rules on
// one family never reach the other; a table pads and strokes its cells by
// default, has a translated name, is locatable and a figure body, and keeps
// an internal summary.
#pragma once

#include <optional>
#include <string_view>

#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/text/lang.h"

namespace orvel::library {

struct TableFamily {
  using Other = GridFamily;
  static constexpr bool kTable = true;
  static constexpr std::string_view kName = "table";

  static constexpr ElementInfo kGridInfo{
      "table", "Table",
      "A table of items, for related data arranged in cells given in row-major order. Tables "
      "are grids with other defaults, notably for `stroke` and `inset`; the grid's "
      "documentation covers track sizes and the appearance of cells. Set and show rules on a "
      "table do not affect grids, and the reverse. Use `table.cell` to override one cell's "
      "settings. `column-gutter` and `row-gutter` take precedence over `gutter`. Strokes are "
      "removed by setting `stroke` to none. To give a table a caption and make it "
      "referenceable, put it into a figure.",
      "TableElem", "model/table"};
  static constexpr ElementInfo kCellInfo{
      "cell", "Table Cell",
      "A cell in the table. Use it to place a cell manually or to style it: `colspan` and "
      "`rowspan` make it span several columns and rows, and show rules on `table.cell` style "
      "all cells at once.",
      "TableCell", "model/table"};
  static constexpr ElementInfo kHLineInfo{
      "hline", "Table Horizontal Line",
      "A horizontal line in the table. It overrides any per-cell stroke, including the stroke "
      "given through the table's `stroke` field, and crosses the spacing between cells made "
      "by `column-gutter`. It places a line at a chosen position in a single table; a line "
      "that belongs to every table's design goes into the table's or the cell's `stroke`.",
      "TableHLine", "model/table"};
  static constexpr ElementInfo kVLineInfo{
      "vline", "Table Vertical Line",
      "A vertical line in the table. It overrides any per-cell stroke, including the stroke "
      "given through the table's `stroke` field, and crosses the spacing between cells made "
      "by `row-gutter`. See `grid.vline` for the use of its fields.",
      "TableVLine", "model/table"};
  static constexpr ElementInfo kHeaderInfo{
      "header", "Table Header",
      "A repeatable table header. Wrap a table's heading rows in it even when the table does "
      "not break across pages: the engine attaches accessibility metadata to tables through "
      "it. Its `repeat` parameter says whether it repeats on every page. It does not suit a "
      "header column or single header cells: use regular cells for those.",
      "TableHeader", "model/table"};
  static constexpr ElementInfo kFooterInfo{
      "footer", "Table Footer",
      "A repeatable table footer. Like the header, it can repeat on every page the table runs "
      "over. No other table cells may be placed after the footer.",
      "TableFooter", "model/table"};

  static constexpr std::string_view kCellXDocs =
      "The cell's column (zero-indexed). Works as in `grid.cell`.";
  static constexpr std::string_view kCellYDocs =
      "The cell's row (zero-indexed). Works as in `grid.cell`.";
  static constexpr std::string_view kCellInsetDocs = "The cell's inset override.";
  static constexpr std::string_view kCellAlignDocs = "The cell's alignment override.";
  static constexpr std::string_view kCellFillDocs = "The cell's fill override.";
  static constexpr std::string_view kCellStrokeDocs = "The cell's stroke override.";
  static constexpr std::string_view kChildrenDocs =
      "The contents of the table cells, plus any extra table lines, headers and footers.";
  static constexpr CapabilitySet kGridCapabilities{Capability::Locatable, Capability::Tagged,
                                                   Capability::FigureBodyKind};

  static const CelledInset& default_inset() { return table_default_inset(); }
  static const CelledStroke& default_stroke() { return table_default_stroke(); }
};

using TableElem = GridLikeElem<TableFamily>;
using TableCell = CellElem<TableFamily>;
using TableHLine = HLineElem<TableFamily>;
using TableVLine = VLineElem<TableFamily>;
using TableHeader = HeaderElem<TableFamily>;
using TableFooter = FooterElem<TableFamily>;

extern template const ElementRecord& element_record<TableElem>();
extern template const ElementRecord& element_record<TableCell>();
extern template const ElementRecord& element_record<TableHLine>();
extern template const ElementRecord& element_record<TableVLine>();
extern template const ElementRecord& element_record<TableHeader>();
extern template const ElementRecord& element_record<TableFooter>();

// The word for "table" in the language and region.
std::string_view table_local_name(const Lang& lang, const OptRegion& region);
// An independent copy of a table's data, field by field (the children, the
// strokes, paints and functions shared by reference); the PDF module's
// table summary sets `summary` on it.
TableElem copy_table_elem(const TableElem& table);
// A copy of the table cell's twelve fields (shared parts by reference).
TableCell copy_cell_elem(const TableCell& cell);
// The cell's role: its own `kind`, else the innermost set rule's, else auto.
SmartCellKind table_cell_kind_in(const TableCell& cell, const StyleChain& chain);
// A new, unshared content holding a copy of the table cell (the label,
// location, cached hash and span kept).
Value cell_elem_to_content(const Value& cell);

}  // namespace orvel::library
