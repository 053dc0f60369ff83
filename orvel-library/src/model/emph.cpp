#include "orvel-library/model/emph.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<EmphElem>();

}  // namespace orvel::library
