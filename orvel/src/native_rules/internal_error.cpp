/*
 * Turns a message and a source position into an error with one hint, tied to no place in the
 * user's document.
 */
#include "internal_error.h"

#include <string>

namespace orvel {

library::DiagList internal_error(std::string_view message, const std::string& where) {
  library::HintedMessage m;
  m.push_back(library::Str("internal error: " + std::string(message) + " (occurred at " + where + ")"));
  m.push_back(library::Str("please report this as a bug"));
  return library::hinted_error_at(library::kDetachedSpan, std::move(m));
}

}  // namespace orvel
