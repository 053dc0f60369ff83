// The text language and region an element is stamped with where it stands
// (citations and bibliographies choose their locale by them): internal
// fields outside the field list, so each such element hashes them and adds
// them to its debug text itself, all in one way.
#pragma once

#include <optional>
#include <string>

#include "orvel-library/text/lang.h"
#include "orvel-utils/hash.h"

namespace orvel::library {

// Presence first, then the text, for both (the region's two levels: stamped
// or not, then a region or none).
void hash_stamped_lang(DynHasher& h, const std::optional<Lang>& lang,
                       const std::optional<OptRegion>& region);

// `debug` is an element's debug text ending in " }": the two fields are
// written before that end, as ", lang: Some(en), region: Some(None) }".
std::string debug_with_stamped_lang(std::string debug, const std::optional<Lang>& lang,
                                    const std::optional<OptRegion>& region);

}  // namespace orvel::library
