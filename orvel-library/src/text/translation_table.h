// The built-in translation table: 100 pairs of a code ("de", "fr-CA") and
// a text, in a fixed order; constant data of the process.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace orvel::library::translation_detail {

struct TranslationEntry {
  std::string_view code;
  std::string_view text;
};

inline constexpr size_t kTranslationCount = 100;
extern const std::array<TranslationEntry, kTranslationCount> kTranslations;

}  // namespace orvel::library::translation_detail
