// The frame hashes, which the library computes (a tiling keys its tile
// frame by one), under the names layout code has always used.
#pragma once

#include "orvel-library/layout/frame_hash.h"

namespace orvel::layout {

using library::frame_hash;
using library::hash_fixed_stroke;
using library::hash_frame;
using library::hash_frame_item;

}  // namespace orvel::layout
