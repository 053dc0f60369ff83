// The slot of a text in a reader's small direct-mapped table of the texts
// it has met: the length and three bytes tell most texts of one document
// apart, at a fraction of a full hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvel::library {

template <int kSlotBits>
size_t text_slot(std::string_view text) {
  uint64_t h = text.size();
  if (!text.empty()) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    h = ((h * 131 + byte(0)) * 131 + byte(text.size() / 2)) * 131 + byte(text.size() - 1);
  }
  return static_cast<size_t>((h * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits));
}

}  // namespace orvel::library
