// A set of syntax kinds as 128 bits; kinds 128 and above cannot be members.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "fatal.h"
#include "orvel-syntax/kind.h"

namespace orvel::syntax {

class KindSet {
 public:
  constexpr KindSet() = default;
  constexpr KindSet(std::initializer_list<SyntaxKind> kinds) {
    for (auto k : kinds) add(k);
  }
  constexpr KindSet& add(SyntaxKind k) {
    auto i = static_cast<unsigned>(k);
    // Without this check the modulo below would wrap kind 130 onto bit 2 of `hi_`, which belongs
    // to kind 66.
    if (i >= 128) fatal("a kind below 128 in a kind set");
    (i < 64 ? lo_ : hi_) |= std::uint64_t{1} << (i % 64);
    return *this;
  }
  constexpr KindSet& remove(SyntaxKind k) {
    auto i = static_cast<unsigned>(k);
    if (i >= 128) fatal("a kind below 128 in a kind set");
    (i < 64 ? lo_ : hi_) &= ~(std::uint64_t{1} << (i % 64));
    return *this;
  }
  constexpr KindSet with(SyntaxKind k) const {
    // Works on a copy, so the set it is called on stays unchanged.
    KindSet s = *this;
    return s.add(k);
  }
  constexpr KindSet without(SyntaxKind k) const {
    KindSet s = *this;
    return s.remove(k);
  }
  constexpr bool contains(SyntaxKind k) const {
    auto i = static_cast<unsigned>(k);
    // Asking about a kind too large to be a member is allowed, unlike adding or removing one.
    if (i >= 128) return false;
    return ((i < 64 ? lo_ : hi_) >> (i % 64)) & 1;
  }

 private:
  // Kinds 0 to 63 live here and 64 to 127 in `hi_`: kind 70 is bit 6 there.
  std::uint64_t lo_ = 0;
  std::uint64_t hi_ = 0;
};

}  // namespace orvel::syntax
