// Questions about the shape of style chains that realization asks when it
// builds containers: the outer part that a run of items shares, and the
// entries of a chain beyond such a part; and the innermost setting of one
// property, for readers that need the entry itself.
//
// A link is identified by its list slice (start and length) and its outer
// link, never by the contents of its entries: two chains built separately
// from equal lists share no link. Only the result lists allocate.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "orvel-library/foundations/realization.h"
#include "orvel-library/foundations/styles.h"

namespace orvel::library {

// The number of links; the default (empty) chain has none.
size_t style_chain_depth(const StyleChain& chain);
// The longest outer part of the pairs' chains that all of them share, tag
// elements left out; none only when no pair remains (items sharing nothing,
// or an item with no styles at all, give the empty chain).
std::optional<StyleChain> common_style_chain(std::span<const ContentStylePair> pairs);
// Every entry of every link in one list: the outermost link first, each
// link's entries in their own order.
Styles flatten_style_chain(const StyleChain& chain);
// The entries of the links beyond the outermost `depth` ones, flattened in
// chain order.
Styles style_chain_suffix(const StyleChain& chain, size_t depth);
// The innermost property entry of `element`'s field: links from the
// innermost outwards, each link's entries from the last; recipes and
// revocations are passed over. Null when nothing sets it.
const Style* find_style_property(const StyleChain& chain, const ElementRecord& element,
                                 uint8_t field);

}  // namespace orvel::library
