/*
 * Builds a repeat element around a single "." on first use and hands out that same shared value on
 * each later call.
 */
#include "orvel-library/layout/repeat.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

template const ElementRecord& element_record<RepeatElem>();

const Value& outline_fill_default() {
  static const Value shared = [] {
    RepeatElem r;
    r.body = ContentValue{text_element_content(Str("."))};
    r.gap = Length{0, 0.15};
    return make_content(std::move(r));
  }();
  return shared;
}

}  // namespace orvel::library
