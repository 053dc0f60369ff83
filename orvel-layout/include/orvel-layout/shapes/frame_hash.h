// The 128-bit hashes of laid-out frames: field by field over every item,
// so two frames that draw the same hash the same. A frame's item list
// caches its hash (of the size and the entries) until the list is written.
//
// Contract: pure apart from the list caches, which any thread may fill (the
// cells are atomic). Text and images hash by their font's and data's cached
// hashes; tags by their kind and the element's data or location.
#pragma once

#include "orvel-library/layout/frame.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::layout {

void hash_fixed_stroke(library::Hasher& h, const library::FixedStroke& s);
void hash_frame_item(library::Hasher& h, const library::FrameItem& item);
// Size, baseline, kind, then the item list's cached hash.
void hash_frame(library::Hasher& h, const library::Frame& frame);
library::Hash128 frame_hash(const library::Frame& frame);

}  // namespace orvel::layout
