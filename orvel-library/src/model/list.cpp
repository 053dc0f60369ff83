#include "orvel-library/model/list.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<ListItem>();

template const ElementRecord& element_record<ListElem>();

}  // namespace orvel::library
