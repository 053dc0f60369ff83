/*
 * Turns a region, a run of regions or a size into the key a child's cache looks up. The fields are
 * written in a fixed order, and changing that order changes the keys.
 */
#include "orvel-layout/flow/child_cache.h"

namespace orvel::layout {

using utils::Hash128;
using utils::Hasher;

Hash128 layout_region_key(const library::LayoutRegion& region) {
  Hasher h;
  h.write_f64(region.size.x);
  h.write_f64(region.size.y);
  h.write_bool(region.expand.x);
  h.write_bool(region.expand.y);
  return h.finish();
}

Hash128 regions_key(const library::Regions& regions) {
  Hasher h;
  hash_regions(h, regions);
  return h.finish();
}

Hash128 size_key(library::Size size) {
  Hasher h;
  h.write_f64(size.x);
  h.write_f64(size.y);
  return h.finish();
}

}  // namespace orvel::layout
