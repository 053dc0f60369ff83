#include "orvel-library/foundations/ordered_map.h"

#include "orvel-utils/quick_hash.h"

namespace orvel::library {

// The map's own hash (fixed seeds, internal to the map): names and keys are
// mostly short, and the quick hash reads up to sixteen bytes in two words.
uint64_t ordered_map_key_hash(std::string_view key) { return utils::quick_hash(key); }

}  // namespace orvel::library
