/*
 * Serves a text's element from the one slot its hash picks, remaking and overwriting it on a
 * mismatch.
 */
#include "text_leaves.h"

#include <cstring>

#include "support/expect.h"

namespace orvel::eval {

library::Value ShortTextLeaves::leaf(std::string_view text) {
  support::expect(text.size() <= kLongest, "a short text for the leaf table");
  Slot& slot = slots_[slot_of(text)];
  // An unused slot has length 0, which matches an empty text, so the None test forces a make.
  if (slot.len == text.size() && std::memcmp(slot.text, text.data(), text.size()) == 0 &&
      !slot.leaf.is(library::ValueKind::None))
    return slot.leaf;
  slot.leaf = make_(text);
  slot.len = static_cast<uint8_t>(text.size());
  std::memcpy(slot.text, text.data(), text.size());
  return slot.leaf;
}

std::size_t ShortTextLeaves::slot_of(std::string_view text) {
  std::size_t h = text.size();
  // For "a", 1 * 31 + 97 = 128, which lands in slot 0.
  for (char c : text) h = h * 31 + static_cast<unsigned char>(c);
  return h % kSlots;
}

}  // namespace orvel::eval
