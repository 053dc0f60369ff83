#include "orvel-library/model/reference.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<RefElem>();

}  // namespace orvel::library
