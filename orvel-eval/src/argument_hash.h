// The part a call's argument plays in a closure call's memo key.
//
// feed_argument(h, v) writes v's hash stream into h, except for an array or
// dictionary with at least kRememberedEntries entries at its top level: for
// such a collection it writes the 128-bit hash of that stream, which the
// calling thread remembers for as long as it keeps the collection in a small
// table. A book's interior passes each unit's whole dictionary to several
// calls in one evaluation, and every pass of the layout reads the same data
// again, so the data is walked once instead of at every call.
//
// A remembered collection is found by the address of its buffer or record
// and its length. The table holds a reference to each collection it
// remembers: a collection held twice is copied before it changes, so the
// buffer found is the one that was hashed, never a reused address. The
// table keeps at most kRememberedSlots collections per thread alive, and
// only those of the current run of the engine's caches (memo.h).
#pragma once

#include <cstddef>

#include "orvel-library/foundations/value.h"
#include "orvel-utils/hash.h"

namespace orvel::eval {

inline constexpr std::size_t kRememberedEntries = 8;
inline constexpr std::size_t kRememberedSlots = 64;

void feed_argument(utils::Hasher& h, const library::Value& v);

}  // namespace orvel::eval
