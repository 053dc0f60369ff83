// The string type's methods, bound into its scope in three groups in the
// scope's order: access, searching, transformations.
#pragma once

#include "orvel-library/foundations/records.h"

namespace orvel::library::str_detail {

void define_access_methods(Scope& scope);
void define_search_methods(Scope& scope);
void define_transform_methods(Scope& scope);

}  // namespace orvel::library::str_detail
