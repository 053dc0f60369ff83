#include "orvel-library/math/equation.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<EquationElem>();

}  // namespace orvel::library
