/*
 * Picks the small-caps mode from the `all` setting of the element or its style chain, with
 * Minuscules when neither sets it.
 */
#include "orvel-library/text/smallcaps.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<SmallcapsElem>();

Smallcaps smallcaps_mode(const SmallcapsElem& elem, const StyleChain& chain) {
  const bool all = field_get_or_style<&SmallcapsElem::all>(elem, chain).value_or(false);
  return all ? Smallcaps::All : Smallcaps::Minuscules;
}

}  // namespace orvel::library
