// The three parse entries. Parsing never fails: problems become error and
// warned nodes inside the tree, whose text is always the whole input.
#pragma once

#include <string_view>

#include "orvel-syntax/node.h"

namespace orvel::syntax {

// A whole source in markup; the root is a `Markup` node.
SyntaxNode parse_markup(std::string_view text);
// A whole source in code; the root is a `Code` node.
SyntaxNode parse_code(std::string_view text);
// A whole source in math; the root is a `Math` node.
SyntaxNode parse_math(std::string_view text);

}  // namespace orvel::syntax
