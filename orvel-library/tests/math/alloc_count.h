// Counting what the global allocator hands out on the current thread while
// an `AllocationCount` lives, to show that a path allocates nothing, or
// nothing in proportion to what it refuses. The replacement operators are
// in alloc_count.cpp, the test program's only ones.
#pragma once

#include <cstddef>

namespace orvel::library::testing {

class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

  // Allocations and their bytes since construction.
  size_t allocations() const;
  size_t bytes() const;

 private:
  size_t start_allocations_, start_bytes_;
  bool was_counting_;
};

}  // namespace orvel::library::testing
