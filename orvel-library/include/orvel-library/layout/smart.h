// Smart: auto, or a custom value. Element fields and stroke parts use auto
// for "nothing said here", to be inherited or defaulted later.
#pragma once

#include <optional>
#include <utility>

namespace orvel::library {

template <class T>
struct Smart {
  std::optional<T> custom;
  static Smart auto_() { return {}; }
  static Smart of(T v) { return {std::move(v)}; }
  bool is_auto() const { return !custom.has_value(); }
  // This value when custom, else `outer` (folding an inner setting over an
  // outer one).
  Smart or_(Smart outer) && { return custom ? std::move(*this) : std::move(outer); }
};

}  // namespace orvel::library
