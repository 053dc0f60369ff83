// Elements of short texts, made once per table and handed out as copies.
//
// Short texts repeat (a formula's "a", "+", "2"; the "1" or "25" a code
// expression shows in markup), and an element never changes once made (a
// change goes to a copy, the span lives in the value), so a table keeps the
// element last made for each short text in a small direct-mapped array: a
// copy is one count where a fresh element was an allocation, its fields
// and, later, a free. A table belongs to one thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "orvel-library/foundations/value.h"

namespace orvel::eval {

class ShortTextLeaves {
 public:
  static constexpr std::size_t kLongest = 8;
  using Make = library::Value (*)(std::string_view text);

  explicit ShortTextLeaves(Make make) : make_(make) {}

  // The element `make` gives for `text` (at most kLongest bytes).
  library::Value leaf(std::string_view text);

 private:
  struct Slot {
    char text[kLongest] = {};
    uint8_t len = 0;
    library::Value leaf;
  };
  static std::size_t slot_of(std::string_view text);
  static constexpr std::size_t kSlots = 64;

  Make make_;
  std::array<Slot, kSlots> slots_;
};

}  // namespace orvel::eval
