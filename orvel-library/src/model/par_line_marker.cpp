/*
 * Supplies the line marker element's callbacks for construction, counter updates, debug text,
 * hashing and equality. The last three receive a generic header, downcast it and visit the same
 * four fields in the same order.
 */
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
  // An empty result means the marker asks for no counter update, whatever content is passed.
  return std::nullopt;
}

std::string ParLineMarkerElem::debug(const ContentHeader& c) {
  // The cast is unchecked, so the caller must pass the header of a ParLineMarkerElem.
  const auto& m = static_cast<const ParLineMarkerElem&>(c);
  return "ParLineMarker { numbering: " + FieldType<Numbering>::debug(m.numbering) +
         ", number_align: " + FieldType<SmartHAlignment>::debug(m.number_align) +
         ", number_margin: " + FieldType<OuterHAlignment>::debug(m.number_margin) +
         ", number_clearance: " + FieldType<SmartLength>::debug(m.number_clearance) + " }";
}

// Must cover no field that eq ignores, or equal markers could hash differently; a new field
// belongs in both.
void ParLineMarkerElem::hash(const ContentHeader& c, DynHasher& h) {
  const auto& m = static_cast<const ParLineMarkerElem&>(c);
  FieldType<Numbering>::hash(h, m.numbering);
  FieldType<SmartHAlignment>::hash(h, m.number_align);
  FieldType<OuterHAlignment>::hash(h, m.number_margin);
  FieldType<SmartLength>::hash(h, m.number_clearance);
}

bool ParLineMarkerElem::eq(const ContentHeader& a, const ContentHeader& b) {
  const auto& x = static_cast<const ParLineMarkerElem&>(a);
  const auto& y = static_cast<const ParLineMarkerElem&>(b);
  return FieldType<Numbering>::eq(x.numbering, y.numbering) &&
         FieldType<SmartHAlignment>::eq(x.number_align, y.number_align) &&
         FieldType<OuterHAlignment>::eq(x.number_margin, y.number_margin) &&
         FieldType<SmartLength>::eq(x.number_clearance, y.number_clearance);
}

}  // namespace orvel::library
