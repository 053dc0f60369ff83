#include "orvel-library/model/heading.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<HeadingElem>();

}  // namespace orvel::library
