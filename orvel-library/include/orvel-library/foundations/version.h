// The version type's constructor `version` and its scope, the method `at`.
#pragma once

#include "orvel-library/foundations/native.h"

namespace orvel::library {

const FunctionRecord* version_type_constructor();
const Scope* version_type_scope();

}  // namespace orvel::library
