// A spot colorant's name in code form, as the PDF export's error about a
// colorant with several fallback colours quotes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvel::library {

// The name as a string literal (escapes included), or "\"all\"" for the
// colorant that stands for all of them (no name).
void text_or_all(const std::optional<std::string_view>& name, std::string& out);

}  // namespace orvel::library
