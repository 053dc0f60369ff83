/*
 * Builds a MathHeader by reading cramping and size from the style chain and passing class and span
 * through.
 */
#include "orvel-library/math/header.h"

namespace orvel::library::math {

MathHeader math_style_of_chain(const StyleChain& chain, std::optional<MathClass> cls,
                               SpanBits span) {
  MathHeader h;
  h.span = span;
  h.cramped = math_cramped_in(chain);
  h.size = math_size_or_text(chain);
  h.cls = cls;
  return h;
}

}  // namespace orvel::library::math
