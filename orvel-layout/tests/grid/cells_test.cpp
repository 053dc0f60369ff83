// The copy of a cell that its introspection tags carry: marked as a
// repeated instance or not, the laid-out cell itself left alone.
#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "orvel-layout/grid/grid.h"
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

namespace orvel::layout {
namespace {

using namespace testing;

template <class E, class F>
void check_entry(F lay_out_elem) {
  FlowEnv env;
  E elem;
  elem.grid = make_grid(basic({pt(30)}, {}, {}, {}, 1, {{0, 0, cell_of(sized_block(10, 20))}}));
  Value v = make_content(std::move(elem));
  auto r = lay_out_elem(ContentValue{v}, env.engine, Locator{}, StyleChain(),
                        regions_of_heights(100, {100}));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].size, (Size{30 * kPt, 20 * kPt}));
}

TEST(GridEntry, GridAndTableLayOutTheirResolvedGrid) {
  check_entry<library::GridElem>(lay_out_grid);
  check_entry<library::TableElem>(lay_out_table);
}

}  // namespace
}  // namespace orvel::layout
