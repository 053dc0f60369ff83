// The binding a closure or a context expression captures from its scopes.
//
// Contract: the copy shares the value's parts by reference count, keeps the
// span, the category and the deprecation record, and carries the capturer
// in place of the original's (0 a function, 1 a context expression), which
// later tells an assignment to it which error to raise. Cannot fail.
#pragma once

#include <cstdint>

#include "orvel-library/foundations/records.h"

namespace orvel::library {

// Deprecation records are immutable texts with static lifetime, so the
// captured binding refers to the same one rather than copying it.
Binding capture_binding(const Binding& binding, uint8_t capturer);

}  // namespace orvel::library
