// The library bindings one evaluation has read, by name.
//
// A name that no scope of the stack binds (`repr`, `range`, `text`) is the
// library's, and a file reads a few of them over and over: the table gives
// the binding found the first time back after the stack scan, without
// hashing the name into the library's large scope again. The library does
// not change while an evaluation runs, so a binding found stays valid for
// the state's whole life. Names longer than a slot's text are not kept.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "orvel-library/foundations/ordered_map.h"
#include "orvel-library/foundations/records.h"

namespace orvel::eval {

class LibraryNames {
 public:
  const library::Binding* find(std::string_view name) const {
    if (name.empty() || name.size() > kLongest) return nullptr;
    const Slot& s = slots_[slot_of(name)];
    // Compared in place, as the library's own scope compares its keys.
    if (!library::ordered_map_detail::same_key(std::string_view(s.text, s.len), name))
      return nullptr;
    return s.binding;
  }
  void note(std::string_view name, const library::Binding* binding) {
    if (name.empty() || name.size() > kLongest) return;
    Slot& s = slots_[slot_of(name)];
    std::memcpy(s.text, name.data(), name.size());
    s.len = static_cast<uint8_t>(name.size());
    s.binding = binding;
  }

 private:
  static constexpr std::size_t kLongest = 15;
  static constexpr std::size_t kSlots = 8;
  struct Slot {
    char text[kLongest];
    uint8_t len;  // 0: empty
    const library::Binding* binding;
  };
  static std::size_t slot_of(std::string_view name) {
    auto first = static_cast<unsigned char>(name.front());
    auto last = static_cast<unsigned char>(name.back());
    return (first * 3 + last + name.size()) % kSlots;
  }

  std::array<Slot, kSlots> slots_{};
};

}  // namespace orvel::eval
