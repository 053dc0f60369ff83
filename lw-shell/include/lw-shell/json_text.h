// JSON text as the bridge reads and writes it.
#pragma once

#include <string>
#include <string_view>

#include "lw-json/value.h"

#include "support/result.h"

namespace lw::shell {

// One JSON value, strictly: a key given twice in one object is an error.
// The error is the reader's message.
support::Result<nlohmann::json, std::string> parse_json_strict(std::string_view text);

// Compact JSON (no whitespace); object keys in ascending byte order; text
// outside ASCII written as it is.
std::string compact_json(const nlohmann::json& value);

// A text as a JSON string with the escapes JSON requires.
std::string json_string(std::string_view text);

}  // namespace lw::shell
