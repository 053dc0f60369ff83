// Standard Base64 (RFC 4648, alphabet A-Z a-z 0-9 + /, padded with "=" to a
// multiple of four characters; empty bytes give no characters).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvel::utils {

// Appends the Base64 text of `bytes`.
void append_base64(std::string& out, std::string_view bytes);
std::string base64_encode(std::string_view bytes);

// The decoded bytes, or nothing when the text is not canonical padded Base64
// (wrong length, a character outside the alphabet, misplaced "=", or stray
// bits in the last group).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace orvel::utils
