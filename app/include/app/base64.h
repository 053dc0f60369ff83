// Standard Base64 (RFC 4648, with padding) for the raw bodies of the bridge.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lw::app {

std::string base64_encode(std::string_view bytes);

// The decoded bytes, or nothing when the text is not canonical padded Base64
// (wrong length, a character outside the alphabet, misplaced "=", or stray
// bits in the last group).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace lw::app
