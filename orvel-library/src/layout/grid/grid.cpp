/*
 * Instantiates the grid family's six element records and, at load time, registers their alternate
 * debug forms. It also wraps a cell's record as content.
 */
#include "orvel-library/layout/grid/grid.h"

#include "grid_glue.h"

namespace orvel::library {

namespace {

// At load time, before any thread: the registry is read-only afterwards.
[[maybe_unused]] const bool kAlternateDebugForms =
    grid_detail::register_alternate_debug_forms<GridFamily>();

}  // namespace

template const ElementRecord& element_record<GridElem>();
template const ElementRecord& element_record<GridCell>();
template const ElementRecord& element_record<GridHLine>();
template const ElementRecord& element_record<GridVLine>();
template const ElementRecord& element_record<GridHeader>();
template const ElementRecord& element_record<GridFooter>();

Value cell_record_to_content(const Value& cell) {
  ContentRef c = cell.as_content();
  support::expect(c.elem == &element_record<GridCell>(), "a grid cell");
  // The copy gives the new content a header of its own, so changing its fields leaves the source
  // cell as it was.
  auto copy = make_rc<GridCell>(static_cast<const GridCell&>(*c.header));
  return Value::content(Rc<ContentHeader>(std::move(copy)), c.elem, c.span);
}

}  // namespace orvel::library
