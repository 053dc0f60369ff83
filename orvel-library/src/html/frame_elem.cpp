/*
 * Explicitly instantiates the element record of FrameElem in this translation unit.
 */
#include "orvel-library/html/frame_elem.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<FrameElem>();

}  // namespace orvel::library
