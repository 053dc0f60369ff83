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

std::string ParLineMarkerElem::debug(const ContentHeader& c) {
  const auto& m = static_cast<const ParLineMarkerElem&>(c);
  return "ParLineMarker { numbering: " + FieldType<Numbering>::debug(m.numbering) +
         ", number_align: " + FieldType<SmartHAlignment>::debug(m.number_align) +
         ", number_margin: " + FieldType<OuterHAlignment>::debug(m.number_margin) +
         ", number_clearance: " + FieldType<SmartLength>::debug(m.number_clearance) + " }";
}

}  // namespace orvel::library
