/*
 * Turns a syntax kind into its identifier or display text by indexing two tables expanded from the
 * same kind.def list, so the enum's values must follow that list's order from 0.
 */
#include "orvel-syntax/kind.h"

namespace orvel::syntax {
namespace {

constexpr std::string_view kNames[] = {
#define ORVEL_SYNTAX_KIND(name, display, keyword) #name,
#include "orvel-syntax/kind.def"
};

constexpr std::string_view kDisplayNames[] = {
#define ORVEL_SYNTAX_KIND(name, display, keyword) display,
#include "orvel-syntax/kind.def"
};

}  // namespace

std::string_view kind_name(SyntaxKind kind) { return kNames[static_cast<int>(kind)]; }

std::string_view kind_display_name(SyntaxKind kind) {
  return kDisplayNames[static_cast<int>(kind)];
}

}  // namespace orvel::syntax
