// The 128-bit hashes of laid-out frames: field by field over every item,
// so two frames that draw the same hash the same. A frame's item list
// caches the hash of its entries (not the size: resized copies share it)
// until written, and a tiling caches the hash of its tile frame.
//
// Contract: pure apart from the caches, which any thread may fill (the
// cells are atomic). Text and images hash by their font's and data's cached
// hashes; tags by their kind and the element's data or location.
// frame_hash, the item lists' and text runs' kept hashes and the tilings'
// use the quick 128-bit hash (quick_hasher128.h): keys inside one process,
// never stored or compared across versions. The Hasher overloads feed the
// same bytes into the caller's SipHash stream.
#pragma once

#include "orvel-library/layout/frame.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library {

void hash_fixed_stroke(Hasher& h, const FixedStroke& s);
void hash_frame_item(Hasher& h, const FrameItem& item);
// Size, baseline, kind, then the item list's cached hash.
void hash_frame(Hasher& h, const Frame& frame);
Hash128 frame_hash(const Frame& frame);
// The tile frame's hash, computed once per record.
Hash128 tiling_frame_hash(const TilingRecord& t);

}  // namespace orvel::library
