#include "orvel-library/model/terms.h"

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/style_chain.h"

namespace orvel::library {

template const ElementRecord& element_record<TermItem>();

template const ElementRecord& element_record<TermsElem>();

Property within_terms_property(bool within) {
  Property p;
  p.element = &element_record<TermsElem>();
  p.field = kWithinTermsField;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<bool>>(within));
  return p;
}

bool within_terms_in(const StyleChain& styles) {
  const Style* s = find_style_property(styles, element_record<TermsElem>(), kWithinTermsField);
  if (!s) return false;
  const PropertyValue& pv = *s->property()->value;
  if (pv.type_id() != TypedProperty<bool>::id())
    style_value_type_mismatch(element_record<TermsElem>(), kWithinTermsField, pv);
  return *static_cast<const bool*>(pv.as_opaque());
}

}  // namespace orvel::library
