// An append-only vector addressed by 32-bit ids: an item's id is the
// position at which it was appended. Reading past the end is a program
// error, never a user error.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "support/expect.h"

namespace orvel::pdf {

template <class T>
class IdVec {
 public:
  std::uint32_t push(T item) {
    items_.push_back(std::move(item));
    return static_cast<std::uint32_t>(items_.size() - 1);
  }
  const T& get(std::uint32_t id) const {
    support::expect(id < items_.size(), "an id within its vector");
    return items_[id];
  }
  T& get(std::uint32_t id) {
    support::expect(id < items_.size(), "an id within its vector");
    return items_[id];
  }
  std::uint32_t size() const { return static_cast<std::uint32_t>(items_.size()); }
  // The next id that push hands out.
  std::uint32_t next_id() const { return size(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T> items_;
};

}  // namespace orvel::pdf
