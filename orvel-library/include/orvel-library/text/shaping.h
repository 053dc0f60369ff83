// What shaping and font selection take from the text properties of a style
// chain: the families to try, the variant to request, the OpenType features
// and the language tag. Every shaped run passes through these, so they
// allocate only what they hand out: the family lists are borrowed, and a
// run with default properties gets an empty feature list.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orvel-library/text/text_elem.h"

namespace orvel::library {

// The `font` list, then the fallback tail; both borrowed from the chain or
// from the shared defaults, valid as long as the chain is.
struct FontFamilies {
  std::span<const FontFamily> list;
  std::span<const FontFamily> fallback;
};
FontFamilies resolve_font_list(const StyleChain& chain);
// "new computer modern math", "libertinus serif" and four emoji families,
// made once.
const FontList& default_fallback_families();

// Style, weight and stretch, with the strong-emphasis deltas added and the
// emphasis toggles applied.
FontVariant resolve_font_variant(const StyleChain& chain);

struct ShapingFeature {
  OpenTypeTag tag;
  uint32_t value = 1;
  uint32_t start = 0;
  uint32_t end = UINT32_MAX;  // every feature covers the whole text
};
// The features the properties switch away from the shaper's defaults, in
// a fixed order, then the raw `features` entries.
std::vector<ShapingFeature> collect_font_features(const StyleChain& chain);

// "en", "de-ch": the language and the region, lower-cased.
std::string text_language_tag(const StyleChain& chain);

}  // namespace orvel::library
