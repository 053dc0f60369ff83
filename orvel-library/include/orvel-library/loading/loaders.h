// The data-loading functions of the global scope: `read`, `csv`, `json`,
// `yaml`, `toml`, `cbor` and `xml`; the four that also write their format
// have `encode` in their scope.
#pragma once

#include "orvel-library/foundations/func.h"

namespace orvel::library {

const FunctionRecord& read_function();
const FunctionRecord& csv_function();
const FunctionRecord& json_function();
const FunctionRecord& json_encode_function();
const FunctionRecord& cbor_function();
const FunctionRecord& cbor_encode_function();
const FunctionRecord& yaml_function();
const FunctionRecord& yaml_encode_function();
const FunctionRecord& toml_function();
const FunctionRecord& toml_encode_function();
const FunctionRecord& xml_function();

}  // namespace orvel::library
