/*
 * Instantiates the record of EmphElem and gives its paged rule, which returns the element's body
 * styled with an italic-toggle text property and leaves the element as it was.
 */
#include "orvel-library/model/emph.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

template const ElementRecord& element_record<EmphElem>();

SourceResult<Value> emph_paged_rule(const Value& elem, EngineContext&, StyleChain) {
  const EmphElem& emph = static_cast<const EmphElem&>(*elem.as_content().header);
  return content_styled(emph.body.v, text_property(text_field::kItalicToggle, ItalicToggle{true}));
}

}  // namespace orvel::library
