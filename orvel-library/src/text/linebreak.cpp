/*
 * Instantiates the line break element's record and keeps one shared line break content, built on
 * first use.
 */
#include "orvel-library/text/linebreak.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<LinebreakElem>();

const Value& shared_linebreak_content() {
  static const Value shared = make_content(LinebreakElem{});
  return shared;
}

}  // namespace orvel::library
