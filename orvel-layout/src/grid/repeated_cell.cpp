// The copy of a grid or table cell that its introspection tags carry, with
// the flag that marks a repeated header or footer instance.
#include "grid_layout.h"

namespace orvel::layout::grid {

std::optional<library::Value> repeated_cell_copy(const library::Value&, bool) {
  return std::nullopt;
}

}  // namespace orvel::layout::grid
