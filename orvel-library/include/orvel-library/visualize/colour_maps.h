// The predefined colour maps: the module `map` in the colour type's scope,
// fifteen arrays of opaque sRGB colours meant to be spread into gradient
// stops (`gradient.linear(..color.map.crest)`).
//
// Contract: the tables are constants of the program; they become values
// once per process, the first time the module is asked for, under a
// run-once guard. The module and its arrays are immutable and shared.
#pragma once

#include "orvel-library/foundations/value.h"

namespace orvel::library {

// Builds the module afresh (the once-cell's initialiser).
Value build_colour_maps();
// The process-wide module, built on first use.
const Value& colour_maps_module();

}  // namespace orvel::library
