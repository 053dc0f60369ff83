/*
 * Shows strong content by styling its body with a weight delta, taken from the element or else
 * from the styles, so the weight changes relative to the surrounding text instead of being fixed.
 */
#include "orvel-library/model/strong.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

template const ElementRecord& element_record<StrongElem>();

SourceResult<Value> strong_paged_rule(const Value& elem, EngineContext&, StyleChain styles) {
  const StrongElem& strong = static_cast<const StrongElem&>(*elem.as_content().header);
  int64_t delta = *field_get_or_style<&StrongElem::delta>(strong, styles);
  return content_styled(strong.body.v, text_property(text_field::kWeightDelta, WeightDelta{delta}));
}

}  // namespace orvel::library
