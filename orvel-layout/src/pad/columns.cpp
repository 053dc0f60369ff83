/*
 * Lays out the body of a columns element by handing its column count and gutter to the region
 * layout, which does the actual splitting.
 */
#include "orvel-layout/pad/pad.h"
#include "orvel-library/layout/arg_casts.h"
#include "orvel-library/layout/columns.h"
#include "orvel-library/layout/length_resolve.h"

namespace orvel::layout {

using namespace library;

SourceResult<FrameList> lay_out_columns(const ContentValue& elem, EngineContext& engine,
                                        const Locator& locator, StyleChain styles,
                                        const Regions& regions) {
  const auto& columns = static_cast<const ColumnsElem&>(*elem.v.as_content().header);
  // Two columns when neither the element nor the styles set a count.
  const int64_t count =
      field_get_or_style<&ColumnsElem::count>(columns, styles).value_or(PositiveInt{2}).v;
  // The default gutter is 4% of the region width: 20 in a region of 500.
  const Rel gutter =
      field_get_or_style<&ColumnsElem::gutter>(columns, styles).value_or(Rel{{}, {0.04}});
  // Region layout takes the gutter's ratio of the region width itself.
  const Rel resolved{Length{resolve_length(gutter.len, styles), 0}, gutter.ratio};
  return lay_out_into_regions(engine, columns.body, locator, styles, regions,
                              static_cast<size_t>(count), resolved);
}

}  // namespace orvel::layout
