// Tilings: the `tiling` constructor, which lays its body out once into the
// tile frame that every painted cell repeats, and the resolution of the
// relative lengths it offsets the grid by.
//
// Contract: a tiling record is immutable once built but for the frame's
// hash cell, filled once on first hashing; its size is finite and non-zero
// and its spacing and offset finite. Every argument error comes before any
// check of the tile, and the body is laid out with the library's default
// styles alone, never those in force at the call.
#pragma once

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/layout/geometry.h"
#include "orvel-library/layout/length.h"

namespace orvel::library {

// Per axis the ratio part kept and the length part made absolute (its em
// part taken at the chain's font size); a NaN sum becomes 0.
struct RelAbs {
  Ratio ratio;
  double abs = 0;
};
Axes<RelAbs> resolve_rel_axes(const Axes<Rel>& rel, const StyleChain& chain);

const FunctionRecord* tiling_type_constructor();

}  // namespace orvel::library
