#include "orvel-library/model/cite.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<CiteElem>();
template const ElementRecord& element_record<CiteGroup>();

}  // namespace orvel::library
