#include "orvel-library/text/raw.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<RawElem>();

}  // namespace orvel::library
