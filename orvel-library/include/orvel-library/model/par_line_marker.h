// The marker of a numbered paragraph line: what inline layout places, as
// a pair of introspection tags, at the start of every line while line
// numbering is on, so that the flow can find the lines to number and how.
// The layouters make it; it cannot be constructed from the language.
#pragma once

#include <string>

#include "orvel-library/foundations/element.h"
#include "orvel-library/model/par_line.h"

namespace orvel::library {

class ParLineMarkerElem : public ContentHeader {
 public:
  Numbering numbering;
  SmartHAlignment number_align;
  OuterHAlignment number_margin = OuterHAlignment::Start;
  SmartLength number_clearance;  // the em part kept unresolved

  using E = ParLineMarkerElem;
  static constexpr ElementInfo info{
      "par-line-marker", "Par Line Marker",
      "A marker used to indicate the presence of a line.\n\nThis element is added to each line "
      "in a paragraph and later searched to find out where to add line numbers.",
      "ParLineMarker", "model/par"};
  // The four members are internal: the language can neither read, set nor
  // pass them, so the element has no field records and hashes, compares and
  // prints them itself.
  static auto fields() { return FieldList{}; }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable,
                                               Capability::NotSelectable};
  // "cannot be constructed manually".
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  // Counted, but never by itself: the line counter moves only through the
  // updates the flow places beside each numbered line.
  static std::optional<CounterUpdate> counter_update(const ContentRef& c);
  // The fields under their internal names: "ParLineMarker { numbering: ..,
  // number_align: .., number_margin: .., number_clearance: .. }".
  static std::string debug(const ContentHeader& c);
  // The four members in order, as a field list of required fields would.
  static void hash(const ContentHeader& c, DynHasher& h);
  static bool eq(const ContentHeader& a, const ContentHeader& b);
};

extern template const ElementRecord& element_record<ParLineMarkerElem>();

}  // namespace orvel::library
