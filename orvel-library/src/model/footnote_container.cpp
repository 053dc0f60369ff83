/*
 * Instantiates the element records of two element types, so their definitions are emitted here.
 */
#include "orvel-library/model/footnote_container.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<FootnoteContainer>();
template const ElementRecord& element_record<FootnoteMarker>();

}  // namespace orvel::library
