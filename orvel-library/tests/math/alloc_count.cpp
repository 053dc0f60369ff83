/*
 * Replaces the program's global new and delete with versions built on malloc, aligned_alloc and
 * free that add to per-thread totals while a flag is set. An AllocationCount sets the flag and
 * remembers the totals at its start, and its results are differences from them. The totals are
 * never reset, which lets counts nest.
 */
#include "alloc_count.h"

#include <cstdlib>
#include <new>

namespace {

// Kept per thread, so other threads neither disturb a count nor need locking. A count has to be
// read and destroyed on the thread that created it.
thread_local bool alloc_count_on = false;
thread_local size_t alloc_count_calls = 0;
thread_local size_t alloc_count_bytes = 0;

void* alloc_count_allocate(size_t n) {
  // The request is counted before it is attempted, so one that fails is counted too.
  if (alloc_count_on) {
    ++alloc_count_calls;
    alloc_count_bytes += n;
  }
  // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

// Shared buffers (EcoVec and EcoString) ask for aligned blocks.
void* alloc_count_allocate_aligned(size_t n, std::align_val_t a) noexcept {
  if (alloc_count_on) {
    ++alloc_count_calls;
    alloc_count_bytes += n;
  }
  size_t align = static_cast<size_t>(a);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc traditionally
  // requires: 20 bytes at alignment 16 become 32. The count keeps the 20 requested.
  return std::aligned_alloc(align, (n + align - 1) / align * align);
}

}  // namespace

// Every form that pairs with the plain delete is replaced, so that no
// memory from malloc reaches a delete of the sanitizer's and back.
void* operator new(size_t n) { return alloc_count_allocate(n); }
void* operator new[](size_t n) { return alloc_count_allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  if (alloc_count_on) {
    ++alloc_count_calls;
    alloc_count_bytes += n;
  }
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// free takes blocks from both malloc and aligned_alloc, so the deletes need no record of a block's
// origin. Releases leave the totals unchanged.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void* operator new(size_t n, std::align_val_t a) {
  // The shared helper reports failure as null, which suits the nothrow forms; the throwing form
  // turns it into an exception.
  if (void* p = alloc_count_allocate_aligned(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return alloc_count_allocate_aligned(n, a);
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return alloc_count_allocate_aligned(n, a);
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace orvel::library::testing {

AllocationCount::AllocationCount()
    : start_allocations_(::alloc_count_calls),
      start_bytes_(::alloc_count_bytes),
      was_counting_(::alloc_count_on) {
  ::alloc_count_on = true;
}

// Restores the earlier state instead of switching off, so an enclosing count continues after an
// inner one ends.
AllocationCount::~AllocationCount() { ::alloc_count_on = was_counting_; }

size_t AllocationCount::allocations() const { return ::alloc_count_calls - start_allocations_; }
size_t AllocationCount::bytes() const { return ::alloc_count_bytes - start_bytes_; }

}  // namespace orvel::library::testing
