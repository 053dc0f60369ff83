// A plain-text view of a math item tree, for developer tools and tests.
//
// Contract: one item a line, two spaces of indent per level, children
// after their parent in payload order (a slot's name before an optional
// child, rows and cells of lines and tables numbered). A component line
// reads: kind, class, size, "cramped" when set, lspace and rspace in em
// ("-" when undecided), limits, then each of the flags ignorant, spaced and
// suppress-lspace that is set; a glyph adds its text and both stretch
// requests, a spacing its width and parts in points. The text is stable
// across runs: it holds no addresses.
#pragma once

#include <string>

#include "orvel-library/math/ir/item.h"

namespace orvel::library::math {

std::string describe_math_ir(const MathIrItem& item);

}  // namespace orvel::library::math
