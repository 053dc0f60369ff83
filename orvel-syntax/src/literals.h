// Values of string literals, shared by the parser (duplicate dictionary
// keys) and the typed view.
#pragma once

#include <string>
#include <string_view>

namespace orvel::syntax {

// The value of a `Str` token: quotes dropped, escapes resolved; unknown and
// invalid escapes are kept verbatim.
std::string string_literal_value(std::string_view text);

}  // namespace orvel::syntax
