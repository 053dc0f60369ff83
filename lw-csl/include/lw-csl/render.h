// Rendering one item through a style's citation or bibliography layout into
// a `Rendered` tree, with the locale chain the run resolved.
//
// Contract: rendering reads the style, the item and the state only, and
// always gives a tree (an item without the variables a style asks for
// renders what remains, possibly nothing). Output size is bounded by the
// style's size times the item's: every element renders each variable at
// most once per visit, and macro expansion is acyclic (checked at load) and
// capped in depth.
#pragma once

#include "lw-csl/item.h"
#include "lw-csl/locale.h"
#include "lw-csl/rendered.h"
#include "lw-csl/style.h"

namespace lw::csl {

enum class Section : std::uint8_t { Citation, Bibliography };

// The bibliography section of a style without one renders an empty tree.
Rendered render_item(const Style& style, Section section, const ItemData& item,
                     const ItemState& state, const LocaleChain& locale);

// CSL's citation label: up to four family names' letters and the year's
// last two digits ("Knu84", "KL19", "ABC+20").
std::string citation_label(const ItemData& item);

}  // namespace lw::csl
