// The documentation category every binding of the standard library carries,
// and the feature flags the global scope is built for. Lookup ignores the
// category; it groups the library's names for documentation only.
#pragma once

#include <cstdint>
#include <optional>

#include "orvel-library/foundations/records.h"

namespace orvel::library {

enum class Category : uint8_t {
  Foundations = 0,
  Introspection = 1,
  Layout = 2,
  DataLoading = 3,
  Math = 4,
  Model = 5,
  Symbols = 6,
  Text = 7,
  Visualize = 8,
  Pdf = 9,
  None = 0xFF,
};

// A scope without a category stamps none; the bindings store none as
// absent, like every scope the evaluator makes.
inline void scope_set_category(Scope& scope, Category c) {
  scope.category =
      c == Category::None ? std::nullopt : std::optional<uint8_t>(static_cast<uint8_t>(c));
}
inline Category binding_category(const Binding& b) {
  return b.category ? static_cast<Category>(*b.category) : Category::None;
}

// The optional parts of the global scope, one bit each; the application
// passes none of them.
enum class Feature : uint8_t { Html = 1, Bundle = 2, A11yExtras = 4 };

class Features {
 public:
  constexpr Features() = default;
  constexpr explicit Features(uint8_t bits) : bits_(bits & 7) {}
  constexpr Features with(Feature f) const {
    return Features(static_cast<uint8_t>(bits_ | static_cast<uint8_t>(f)));
  }
  constexpr bool has(Feature f) const { return (bits_ & static_cast<uint8_t>(f)) != 0; }
  constexpr uint8_t bits() const { return bits_; }

 private:
  uint8_t bits_ = 0;
};

}  // namespace orvel::library
