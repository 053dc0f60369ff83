// A location: the identity of one located element of the document.
//
// Contract: a Location is one 128-bit value, copied and compared by value;
// two locations are the same element exactly when their values are equal.
// The locator makes them during layout and a content header carries one
// once locations are assigned. It is a plain value type here; the language
// sees it through the "location" dynamic value of the introspection module.
#pragma once

#include <string>

#include "orvel-utils/hash.h"

namespace orvel::library {

struct Location {
  utils::Hash128 hash;

  friend bool operator==(const Location&, const Location&) = default;
  friend auto operator<=>(const Location&, const Location&) = default;
};

// "Location(" followed by the 128-bit hash in decimal and ")".
std::string debug_location(const Location& loc);

}  // namespace orvel::library
