#include "orvel-library/math/accent.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<AccentElem>();

}  // namespace orvel::library
