/*
 * Creates the element records of the table family and provides helpers that copy tables and cells,
 * look up a cell's kind and wrap a cell as content of its own.
 */
#include "orvel-library/model/table.h"

#include "../layout/grid/grid_glue.h"

namespace orvel::library {

namespace {

// At load time, before any thread: the registry is read-only afterwards.
[[maybe_unused]] const bool kAlternateDebugForms =
    grid_detail::register_alternate_debug_forms<TableFamily>();

}  // namespace

template const ElementRecord& element_record<TableElem>();
template const ElementRecord& element_record<TableCell>();
template const ElementRecord& element_record<TableHLine>();
template const ElementRecord& element_record<TableVLine>();
template const ElementRecord& element_record<TableHeader>();
template const ElementRecord& element_record<TableFooter>();

std::string_view table_local_name(const Lang& lang, const OptRegion& region) {
  return TableElem::local_name(lang, region);
}

TableElem copy_table_elem(const TableElem& table) { return table; }

TableCell copy_cell_elem(const TableCell& cell) { return cell; }

// The cell's own kind wins, even when it was explicitly set to auto; then a kind found in the
// style chain, and last auto.
SmartCellKind table_cell_kind_in(const TableCell& cell, const StyleChain& chain) {
  if (cell.kind) return *cell.kind;
  if (const auto* styled =
          style_find_typed<SmartCellKind>(chain, element_record<TableCell>(), TableCell::kKindField))
    return *styled;
  return SmartCellKind::auto_();
}

Value cell_elem_to_content(const Value& cell) {
  ContentRef c = cell.as_content();
  // Checked before the cast below, which would otherwise read another element's header as a cell.
  support::expect(c.elem == &element_record<TableCell>(), "a table cell");
  // The copy gets a header of its own, so later changes to it do not reach the input; element kind
  // and span are carried over.
  auto copy = make_rc<TableCell>(copy_cell_elem(static_cast<const TableCell&>(*c.header)));
  return Value::content(Rc<ContentHeader>(std::move(copy)), c.elem, c.span);
}

}  // namespace orvel::library
