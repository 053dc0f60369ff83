// UTF-8 encoding of one scalar value, shared by the lexer, literals and the
// value model.
#pragma once

#include <string>

namespace orvel::utils {

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t c);

}  // namespace orvel::utils
