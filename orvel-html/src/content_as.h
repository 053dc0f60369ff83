// An element value's typed header, for the rules and the converter, which
// have already checked which element they hold.
#pragma once

#include "orvel-library/foundations/value.h"

namespace orvel::html {

template <class E>
const E& as(const library::Value& elem) {
  return static_cast<const E&>(*elem.as_content().header);
}

}  // namespace orvel::html
