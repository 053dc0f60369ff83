// Processing one horizontal math list: classes that depend on the left
// neighbour, class spacing, source spaces and weak spacing.
//
// Contract: `process_math_run` consumes the entries resolution appended for
// one list (an equation body, a group's body, a grid cell) and returns the
// entries of one run. Binary-or-unary operators after an operand become
// binary; spacing between neighbouring components is written into their
// `lspace`/`rspace` (em) and is never overwritten once set; a source space
// survives only between components that keep spaces; explicit spacing
// cuts class spacing, and weak spacing collapses into the wider one and
// vanishes at either end. A trailing line break is removed. Alignment
// points stay for the row builder. Nothing is laid out and no state is
// kept between calls.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "orvel-library/math/ir/item.h"

namespace orvel::library::math {

// Class spacing, in em.
inline constexpr double kThinSpace = 1.0 / 6.0;
inline constexpr double kMediumSpace = 2.0 / 9.0;
inline constexpr double kThickSpace = 5.0 / 18.0;

// Entries kept inline up to eight; a list that comes in longer gets room for
// all of its entries in one allocation. Processing never grows a list past
// its input, so the capacity is fixed at construction.
class InlineEntries {
 public:
  static constexpr size_t kInline = 8;

  explicit InlineEntries(size_t capacity = 0);
  InlineEntries(InlineEntries&& other) noexcept;
  InlineEntries& operator=(InlineEntries&& other) noexcept;
  InlineEntries(const InlineEntries&) = delete;
  InlineEntries& operator=(const InlineEntries&) = delete;
  ~InlineEntries();

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool is_inline() const { return heap_ == nullptr; }
  MathIrEntry* begin() { return data(); }
  MathIrEntry* end() { return data() + size_; }
  const MathIrEntry* begin() const { return data(); }
  const MathIrEntry* end() const { return data() + size_; }
  MathIrEntry& operator[](size_t i) { return data()[i]; }
  const MathIrEntry& operator[](size_t i) const { return data()[i]; }
  MathIrEntry& back() { return data()[size_ - 1]; }

  // Both require room (an invariant of processing).
  void push_back(MathIrEntry&& e);
  void insert(size_t at, MathIrEntry&& e);
  void erase(size_t at);

 private:
  MathIrEntry* data() { return heap_ ? heap_ : reinterpret_cast<MathIrEntry*>(inline_); }
  const MathIrEntry* data() const {
    return heap_ ? heap_ : reinterpret_cast<const MathIrEntry*>(inline_);
  }
  void clear() noexcept;
  void take(InlineEntries&& other) noexcept;

  alignas(MathIrEntry) unsigned char inline_[kInline * sizeof(MathIrEntry)];
  MathIrEntry* heap_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = kInline;
};

struct ProcessedRun {
  InlineEntries items;
  uint32_t linebreaks = 0;  // line breaks kept in `items`
  bool saw_linebreak = false;
  bool saw_align_point = false;
};

// Processes `entries` in order, moving out of them; with `drop_linebreaks`
// every line break is discarded (still reported in `saw_linebreak`).
ProcessedRun process_math_run(std::span<MathIrEntry> entries, bool drop_linebreaks);

// The spacing between `left` (any item) and the component `right`: may set
// `left`'s `rspace` or `right`'s `lspace`; returns `space` when it stays
// between the two, otherwise drops it.
std::optional<MathIrItem> spacing_between(MathIrItem& left, std::optional<MathIrItem> space,
                                          MathComponent& right);

}  // namespace orvel::library::math
