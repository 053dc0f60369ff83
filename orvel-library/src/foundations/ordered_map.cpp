#include "orvel-library/foundations/ordered_map.h"

#include <functional>

namespace orvel::library {

// The map's own hash (fixed seeds, internal to the map).
uint64_t ordered_map_key_hash(std::string_view key) { return std::hash<std::string_view>()(key); }

}  // namespace orvel::library
