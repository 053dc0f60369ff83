#include "orvel-library/model/list.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<ListItem>();

}  // namespace orvel::library
