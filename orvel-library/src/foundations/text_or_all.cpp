/*
 * Appends the name to out as a string literal, or "all" without one.
 */
#include "orvel-library/foundations/text_or_all.h"

#include "orvel-library/foundations/format.h"

namespace orvel::library {

void text_or_all(const std::optional<std::string_view>& name, std::string& out) {
  append_string_literal(out, name ? *name : std::string_view("all"));
}

}  // namespace orvel::library
