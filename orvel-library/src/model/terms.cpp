#include "orvel-library/model/terms.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<TermItem>();

template const ElementRecord& element_record<TermsElem>();

}  // namespace orvel::library
