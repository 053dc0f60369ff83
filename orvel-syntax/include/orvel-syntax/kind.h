// The vocabulary of the syntax tree. The kinds, their names and their
// keyword flags come from one list, kind.def; its order is the numbering.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvel::syntax {

enum class SyntaxKind : std::uint8_t {
#define ORVEL_SYNTAX_KIND(name, display, keyword) name,
#include "orvel-syntax/kind.def"
};

inline constexpr int kSyntaxKindCount = 0
#define ORVEL_SYNTAX_KIND(name, display, keyword) +1
#include "orvel-syntax/kind.def"
    ;

// The kind's name as written in code (`LeftBracket`), used in debug dumps.
std::string_view kind_name(SyntaxKind kind);
// The name parser messages embed ("closing bracket").
std::string_view kind_display_name(SyntaxKind kind);

namespace detail {
inline constexpr bool kIsKeyword[] = {
#define ORVEL_SYNTAX_KIND(name, display, keyword) keyword,
#include "orvel-syntax/kind.def"
};
}  // namespace detail

// The words of the language (`let`, `none`, `not`, ...): they cannot be
// identifiers.
inline constexpr bool is_keyword(SyntaxKind k) { return detail::kIsKeyword[static_cast<int>(k)]; }
inline constexpr bool is_trivia(SyntaxKind k) {
  return k == SyntaxKind::Shebang || k == SyntaxKind::LineComment ||
         k == SyntaxKind::BlockComment || k == SyntaxKind::Space || k == SyntaxKind::Parbreak;
}

}  // namespace orvel::syntax
