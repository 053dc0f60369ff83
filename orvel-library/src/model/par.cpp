#include "orvel-library/model/par.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<ParbreakElem>();

const Value& shared_parbreak_content() {
  static const Value shared = make_content(ParbreakElem{});
  return shared;
}

}  // namespace orvel::library
