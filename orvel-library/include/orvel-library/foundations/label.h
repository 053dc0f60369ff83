// The label type's constructor `label`: any non-empty string, taken byte
// for byte, interned as a PicoString. Labels have no methods.
#pragma once

#include "orvel-library/foundations/native.h"

namespace orvel::library {

const FunctionRecord* label_type_constructor();

}  // namespace orvel::library
