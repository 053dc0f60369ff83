/*
 * Instantiates the element record of UnderlineElem in this translation unit.
 */
#include "orvel-library/text/underline.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<UnderlineElem>();

}  // namespace orvel::library
