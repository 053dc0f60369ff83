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
#include <cstring>
#include <optional>
#include <string_view>

#include "orvel-library/foundations/shared.h"
#include "text_slot.h"

namespace orvel::library {

class TextRuns {
 public:
  // Inline where it is called: most fields of a table fit in the text itself,
  // and making them is a few stores.
  Str text(std::string_view s) {
    if (s.size() <= Str::kInlineLimit) return Str(s);
    return long_text(s);
  }

  // As `text`, for bytes that stay where they are until the read ends (the
  // data's own): data repeats the texts of a column or a field (a status, a
  // title, a sentence) record after record, and a longer text met again
  // shares the buffer made for it before instead of a copy of its own.
  Str lasting_text(std::string_view s) {
    if (s.size() <= Str::kInlineLimit) return Str(s);
    return lasting_long_text(s);
  }
  // As `text`, for bytes that do not stay (a parser's passing buffer): a
  // longer text met again shares the buffer made for it the last time,
  // told by that buffer's own bytes.
  Str passing_text(std::string_view s) {
    if (s.size() <= Str::kInlineLimit) return Str(s);
    return passing_long_text(s);
  }
  // The text made for `s` when `s` is the text its slot met last, so a
  // reader that checked its bytes then need not check them again; nothing
  // otherwise. For longer texts of lasting bytes, as `lasting_text`.
  const Str* met(std::string_view s) {
    Seen& seen = seen_[text_slot<kSeenBits>(s)];
    return holds(seen, s) ? &made_for(seen) : nullptr;
  }

 private:
  struct Seen {
    std::string_view bytes;
    std::optional<Str> made;
  };
  static bool holds(const Seen& seen, std::string_view s) {
    return seen.bytes.size() == s.size() && std::memcmp(seen.bytes.data(), s.data(), s.size()) == 0;
  }
  // A text met once keeps nothing: only the second meeting makes the text
  // that is shared from then on.
  const Str& made_for(Seen& seen) {
    if (!seen.made) seen.made = long_text(seen.bytes);
    return *seen.made;
  }
  // A text missing from its slot takes it over.
  [[gnu::noinline]] Str lasting_long_text(std::string_view s) {
    Seen& seen = seen_[text_slot<kSeenBits>(s)];
    if (holds(seen, s)) return made_for(seen);
    seen.bytes = s;
    seen.made.reset();
    return long_text(s);
  }
  [[gnu::noinline]] Str passing_long_text(std::string_view s) {
    std::optional<Str>& made = passing_[text_slot<kSeenBits>(s)];
    if (!made || made->view() != s) made = long_text(s);
    return *made;
  }
  [[gnu::noinline]] Str long_text(std::string_view s) {
    if (s.size() > kLongest) return Str(s);
    const size_t index = (s.size() + kStep - 1) / kStep - 1;
    std::optional<EcoVec<char>::Run>& run = runs_[index];
    if (!run) run.emplace((index + 1) * kStep, kUnbounded);
    return Str(s, *run);
  }

  static constexpr size_t kStep = 16;
  static constexpr size_t kRooms = 8;
  static constexpr size_t kLongest = kStep * kRooms;
  // A run hands out buffers until it ends; the block it ends in gives back
  // the places it did not hand out.
  static constexpr size_t kUnbounded = SIZE_MAX;

  std::array<std::optional<EcoVec<char>::Run>, kRooms> runs_;

  static constexpr int kSeenBits = 6;
  std::array<Seen, size_t{1} << kSeenBits> seen_;
  std::array<std::optional<Str>, size_t{1} << kSeenBits> passing_;
};

}  // namespace orvel::library
