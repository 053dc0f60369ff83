// A child's place in a split sequence, claimed before its locator is
// needed: the count that disambiguates it is taken at once (so siblings
// keep their order), the hash that makes its locator only when asked for.
// A layout whose result is stored needs no more than the place to find it.
#pragma once

#include <cstdint>

#include "orvel-library/layout/locator.h"

namespace orvel::library {

struct LocatorChild {
  Hash128 key;
  uint64_t count = 0;  // earlier children with `key`
  Hash128 parent;      // the split's own key
  const LocatorLink* outer = nullptr;
};

// Counts the child as `locator_next_key` does (its derivation logged the
// same way), without hashing.
LocatorChild locator_next_child(SplitLocator& split, Hash128 key);
// The locator `locator_next_key` would have given the child.
Locator locator_of_child(const LocatorChild& child);

}  // namespace orvel::library
