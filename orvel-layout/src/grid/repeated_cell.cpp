// The copy of a grid or table cell that its introspection tags carry, with
// the flag that marks a repeated header or footer instance.
#include "grid_layout.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/model/table.h"

namespace orvel::layout::grid {

namespace {

template <class E>
std::optional<library::Value> flagged_copy(const library::Value& body, bool repeated) {
  library::Value copy = body;
  E& cell = static_cast<E&>(*library::make_content_unique(copy));
  cell.ContentHeader::hash.clear();
  cell.is_repeated = repeated;
  return copy;
}

}  // namespace

bool is_tagged_cell(const library::Value& body) {
  if (!body.is(library::ValueKind::Content)) return false;
  const library::ElementRecord* elem = body.as_content().elem;
  return elem == &library::element_record<library::GridCell>() ||
         elem == &library::element_record<library::TableCell>();
}

std::optional<library::Value> repeated_cell_copy(const library::Value& body, bool repeated) {
  if (!body.is(library::ValueKind::Content)) return std::nullopt;
  const library::ElementRecord* elem = body.as_content().elem;
  if (elem == &library::element_record<library::GridCell>())
    return flagged_copy<library::GridCell>(body, repeated);
  if (elem == &library::element_record<library::TableCell>())
    return flagged_copy<library::TableCell>(body, repeated);
  return std::nullopt;
}

}  // namespace orvel::layout::grid
