// The binding a name has in the evaluator's own scopes, innermost first,
// found without the library: reads and assignments of local variables, the
// bulk of a loop's lookups, take it here and ask the full lookup (the
// library, `std`, the errors) only when it finds nothing.
#pragma once

#include <string_view>

#include "orvel-library/foundations/lookup.h"

namespace orvel::eval {

library::Binding* find_local_binding(library::Scopes& scopes, std::string_view name);

}  // namespace orvel::eval
