/*
 * Returns a copy of a binding with its capturer replaced, leaving the original unchanged.
 */
#include "orvel-library/foundations/capture_binding.h"

namespace orvel::library {

Binding capture_binding(const Binding& binding, uint8_t capturer) {
  Binding copy = binding;
  copy.capturer = capturer;
  return copy;
}

}  // namespace orvel::library
