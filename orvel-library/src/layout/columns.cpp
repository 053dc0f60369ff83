/*
 * Reads a column count and a gutter, either into a columns element along with its body or into set
 * rules for whichever of the two was given.
 */
#include "orvel-library/layout/columns.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/layout/property_types.h"

namespace orvel::library {

template const ElementRecord& element_record<ColumnsElem>();
template const ElementRecord& element_record<ColbreakElem>();

SourceResult<Value> ColumnsElem::construct(EngineContext&, Args& args) {
  ColumnsElem e;
  // Found by type: a float is no count and is left for the body.
  LW_TRY(e.count, args.find_positional<PositiveInt>());
  LW_TRY(e.gutter, args.take_named<Rel>("gutter"));
  // Comes after the count, which must already be gone from the positional arguments.
  LW_TRY(e.body, args.expect<ContentValue>("body"));
  return make_content(std::move(e));
}

// Takes no body, so a set rule covers only fields 0 and 1.
SourceResult<Styles> ColumnsElem::set(EngineContext&, Args& args) {
  LW_TRY(auto count, args.find_positional<PositiveInt>());
  LW_TRY(auto gutter, args.take_named<Rel>("gutter"));
  const ElementRecord& rec = element_record<ColumnsElem>();
  Styles out;
  if (count) out.push_back(make_property<PositiveInt>(rec, 0, *count, args.span));
  if (gutter) out.push_back(make_property<Rel>(rec, 1, *gutter, args.span));
  return out;
}

}  // namespace orvel::library
