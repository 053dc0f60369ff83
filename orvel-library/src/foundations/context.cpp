#include "orvel-library/foundations/context.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<ContextElem>();

}  // namespace orvel::library
