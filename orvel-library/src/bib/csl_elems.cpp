/*
 * Explicitly instantiates the element records of the two CSL elements in this translation unit.
 */
#include "orvel-library/bib/csl_elems.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<CslIndentElem>();
template const ElementRecord& element_record<CslLightElem>();

}  // namespace orvel::library
