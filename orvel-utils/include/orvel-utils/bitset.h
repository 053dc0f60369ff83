// InlineBitSet: a set of small non-negative integers that allocates nothing
// while every member is below 64. Member m >= 64 is bit (m % 64) of overflow
// word (m - 64) / 64; the overflow vector only grows (its first buffer holds
// at least 4 words, later ones double).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "orvel-utils/eco_vec.h"

namespace orvel::utils {

class InlineBitSet {
 public:
  InlineBitSet() noexcept = default;

  // Adds `member`; returns it.
  std::size_t insert(std::size_t member) {
    if (member < 64) {
      inline_ |= std::uint64_t(1) << member;
      return member;
    }
    std::size_t word = (member - 64) / 64;
    if (word >= overflow_.size()) {
      const std::size_t more = word + 1 - overflow_.size();
      // Vectors size a first buffer to the run asked for; this one keeps
      // room for a few more words.
      overflow_.reserve(overflow_.empty() ? std::max<std::size_t>(more, 4) : more);
      while (overflow_.size() <= word) overflow_.push_back(0);
    }
    overflow_.at_mut(word) |= std::uint64_t(1) << (member % 64);
    return member;
  }

  bool contains(std::size_t member) const noexcept {
    if (member < 64) return (inline_ >> member) & 1;
    std::size_t word = (member - 64) / 64;
    return word < overflow_.size() && ((overflow_[word] >> (member % 64)) & 1);
  }

  std::uint64_t inline_word() const noexcept { return inline_; }
  const EcoVec<std::uint64_t>& overflow_words() const noexcept { return overflow_; }

  friend bool operator==(const InlineBitSet&, const InlineBitSet&) = default;

 private:
  std::uint64_t inline_ = 0;
  EcoVec<std::uint64_t> overflow_;
};

inline std::size_t inline_bit_set_insert(InlineBitSet& set, std::size_t member) {
  return set.insert(member);
}

}  // namespace orvel::utils
