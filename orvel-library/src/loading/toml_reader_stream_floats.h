// The TOML reader with floats read through a string stream: what read_toml
// answers for a text where from_chars refuses a float. The nesting of the
// text is checked by the caller.
#pragma once

#include <string_view>

#include "orvel-library/foundations/value.h"
#include "orvel-library/loading/data_read_error.h"
#include "support/result.h"

namespace orvel::library {

support::Result<Value, DataReadError> read_toml_stream_floats(std::string_view text);

}  // namespace orvel::library
