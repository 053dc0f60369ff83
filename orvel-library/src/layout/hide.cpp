/*
 * Writes and reads the `hidden` flag in styles. Both functions name the same record, field and
 * bool type, which lets the lookup find what was stored; without such a property the answer is
 * false.
 */
#include "orvel-library/layout/hide.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/layout/property_types.h"

namespace orvel::library {

template const ElementRecord& element_record<HideElem>();

Style hide_hidden_property(bool hidden) {
  return make_property<bool>(element_record<HideElem>(), HideElem::kHiddenField, hidden,
                             kDetachedSpan);
}

bool hide_hidden_in(const StyleChain& chain) {
  const bool* hidden =
      style_find_typed<bool>(chain, element_record<HideElem>(), HideElem::kHiddenField);
  return hidden && *hidden;
}

}  // namespace orvel::library
