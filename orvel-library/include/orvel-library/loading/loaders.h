// The data-loading functions of the global scope: `read`, `csv` and `json`
// (with `json.encode` in its scope).
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

const FunctionRecord& read_function();
const FunctionRecord& csv_function();
const FunctionRecord& json_function();
const FunctionRecord& json_encode_function();

}  // namespace orvel::library
