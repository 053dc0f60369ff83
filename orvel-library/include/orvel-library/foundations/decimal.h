// The decimal type's constructor `decimal`: from decimals, integers,
// booleans, floats and text, warning when a float literal written in the
// source is its argument (such a literal has already lost digits).
#pragma once

#include "orvel-library/foundations/native.h"

namespace orvel::library {

const FunctionRecord* decimal_type_constructor();

}  // namespace orvel::library
