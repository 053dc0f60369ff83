// The block routines of the grid and table elements: the same layout over
// the cell grid the resolver stored in the element.
#include "../rules/rule_support.h"
#include "orvel-layout/grid/grid.h"
#include "orvel-library/layout/grid/grid.h"
#include "orvel-library/model/table.h"
#include "support/expect.h"

namespace orvel::layout {

namespace {

// Both elements keep their resolved cells in a `grid` field, so one template serves them and only
// the cast differs. The element's own span goes along as the place that layout errors are reported
// at.
template <class E>
SourceResult<FrameList> lay_out_resolved(const ContentValue& elem, EngineContext& engine,
                                         const Locator& locator, StyleChain styles,
                                         const Regions& regions) {
  const E& element = rules::as<E>(elem.v);
  // Layout does not resolve the grid itself, so this must hold before the dereference below.
  support::expect(element.grid.has_value(), "a grid resolved before it is laid out");
  return lay_out_cell_grid(*element.grid, engine, locator, styles, regions, elem.v.span());
}

}  // namespace

// `elem` must hold a `GridElem`, since the template casts to it without trying another type.
SourceResult<FrameList> lay_out_grid(const ContentValue& elem, EngineContext& engine,
                                     const Locator& locator, StyleChain styles,
                                     const Regions& regions) {
  return lay_out_resolved<library::GridElem>(elem, engine, locator, styles, regions);
}

// As for grids, with `TableElem` as the cast's target.
SourceResult<FrameList> lay_out_table(const ContentValue& elem, EngineContext& engine,
                                      const Locator& locator, StyleChain styles,
                                      const Regions& regions) {
  return lay_out_resolved<library::TableElem>(elem, engine, locator, styles, regions);
}

}  // namespace orvel::layout
