#include "orvel-library/text/smartquote.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<SmartQuoteElem>();

}  // namespace orvel::library
