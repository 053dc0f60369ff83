/*
 * Wraps a value in a MetadataElem and returns it as content; that element's record is instantiated
 * here too.
 */
#include "orvel-library/introspection/metadata.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

Value metadata_content(Value value) {
  MetadataElem e;
  e.value = std::move(value);
  return make_content(std::move(e));
}

template const ElementRecord& element_record<MetadataElem>();

}  // namespace orvel::library
