/*
 * Instantiates the space element's record and hands out one shared space value, built on first
 * use.
 */
#include "orvel-library/text/space.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<SpaceElem>();

const Value& shared_space_content() {
  static const Value shared = make_content(SpaceElem{});
  return shared;
}

}  // namespace orvel::library
