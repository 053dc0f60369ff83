// The copy of a cell that its introspection tags carry: marked as a
// repeated instance or not, the laid-out cell itself left alone.
#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/model/table.h"

namespace orvel::layout {
namespace {

using namespace testing;

template <class E>
Value cell_elem() {
  E cell;
  cell.body = ContentValue{empty_content()};
  cell.is_repeated = false;
  return make_content(std::move(cell));
}

template <class E>
void check_flag(bool repeated) {
  Value original = cell_elem<E>();
  std::optional<Value> copy = grid::repeated_cell_copy(original, repeated);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(static_cast<const E&>(*copy->as_content().header).is_repeated, repeated);
  EXPECT_EQ(static_cast<const E&>(*original.as_content().header).is_repeated, false);
}

TEST(GridCells, TagCopyCarriesTheRepeatedFlag) {
  for (bool repeated : {false, true}) {
    check_flag<library::GridCell>(repeated);
    check_flag<library::TableCell>(repeated);
  }
}

TEST(GridCells, OtherBodiesGetNoTags) {
  EXPECT_FALSE(grid::repeated_cell_copy(sized_block(10, 10), true).has_value());
}

}  // namespace
}  // namespace orvel::layout
