// The symbol type's constructor `symbol`: a custom symbol from variants
// given at run time, each checked before the symbol is made.
#pragma once

#include "orvel-library/foundations/native.h"

namespace orvel::library {

const FunctionRecord* symbol_type_constructor();

}  // namespace orvel::library
