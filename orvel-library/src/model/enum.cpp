#include "orvel-library/model/enum.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<EnumItem>();

template const ElementRecord& element_record<EnumElem>();

}  // namespace orvel::library
