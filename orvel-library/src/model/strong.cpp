#include "orvel-library/model/strong.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<StrongElem>();

}  // namespace orvel::library
