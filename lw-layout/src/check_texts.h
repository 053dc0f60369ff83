// What the check lists share: the English/Spanish choice made at each text,
// counts as plain integers and the item itself.
#pragma once

#include <cstdint>
#include <string>

#include "lw-layout/interface_language.h"
#include "lw-layout/interior_checks.h"

namespace lw::layout::detail {

// Chosen at each pair, so a switch during a layout applies from the next text on.
inline std::string tr(std::string english, std::string spanish) {
  return ui_language() == UiLanguage::spanish ? std::move(spanish) : std::move(english);
}

inline std::string num(std::uint64_t n) { return std::to_string(n); }

inline CheckItem item(std::string id, std::string level, std::string title, std::string detail) {
  return {std::move(id), std::move(level), std::move(title), std::move(detail)};
}

}  // namespace lw::layout::detail
