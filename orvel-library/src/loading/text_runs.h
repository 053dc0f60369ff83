// The longer texts of one read, carved from runs the read keeps, one per
// room of 16, 32, ... 128 bytes: a document of many titles or sentences
// makes one allocation for a few dozen of them instead of one each, and
// frees as few. Texts that fit inline stay inline and longer ones get their
// own buffers, as any text does. A text kept after the rest of the read's
// value is gone keeps its block's memory (at most ≈ 5 KB) until it goes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "orvel-library/foundations/shared.h"

namespace orvel::library {

class TextRuns {
 public:
  Str text(std::string_view s) {
    if (s.size() <= Str::kInlineLimit || s.size() > kLongest) return Str(s);
    const size_t index = (s.size() + kStep - 1) / kStep - 1;
    std::optional<EcoVec<char>::Run>& run = runs_[index];
    if (!run) run.emplace((index + 1) * kStep, kUnbounded);
    return Str(s, *run);
  }

 private:
  static constexpr size_t kStep = 16;
  static constexpr size_t kRooms = 8;
  static constexpr size_t kLongest = kStep * kRooms;
  // A run hands out buffers until it ends; the block it ends in gives back
  // the places it did not hand out.
  static constexpr size_t kUnbounded = SIZE_MAX;

  std::array<std::optional<EcoVec<char>::Run>, kRooms> runs_;
};

}  // namespace orvel::library
