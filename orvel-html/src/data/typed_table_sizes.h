// The sizes of the typed HTML tables, generated with them by
// tools/html-typed-tables/make_tables.py.
#pragma once

#include <cstddef>

namespace orvel::html {

inline constexpr std::size_t kKeywordCount = 346;
inline constexpr std::size_t kTypePoolSize = 69;
inline constexpr std::size_t kTypedAttrCount = 214;
inline constexpr std::size_t kTagAttrIndexCount = 247;
inline constexpr std::size_t kTypedTagCount = 112;

}  // namespace orvel::html
