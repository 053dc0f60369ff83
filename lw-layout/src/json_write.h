// Small pieces shared by the writers of this library.
#pragma once

#include <optional>
#include <string>

#include "lw-json/json.h"

namespace lw::layout::detail {

// An optional text is written as null when absent, never left out.
inline json::Ordered text_or_null(const std::optional<std::string>& text) {
  return text ? json::Ordered(*text) : json::Ordered(nullptr);
}

}  // namespace lw::layout::detail
