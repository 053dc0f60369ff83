#include "orvel-library/model/par_line_marker.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/tag.h"

namespace orvel::library {

template const ElementRecord& element_record<ParLineMarkerElem>();

SourceResult<Value> ParLineMarkerElem::construct(EngineContext& engine, Args& args) {
  return cannot_construct(engine, args);
}

std::optional<CounterUpdate> ParLineMarkerElem::counter_update(const ContentRef&) {
  return std::nullopt;
}

}  // namespace orvel::library
