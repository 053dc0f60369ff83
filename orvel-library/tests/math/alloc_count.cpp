#include "alloc_count.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool alloc_count_on = false;
thread_local size_t alloc_count_calls = 0;
thread_local size_t alloc_count_bytes = 0;

void* alloc_count_allocate(size_t n) {
  if (alloc_count_on) {
    ++alloc_count_calls;
    alloc_count_bytes += n;
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace orvel::library::testing {

AllocationCount::AllocationCount()
    : start_allocations_(::alloc_count_calls),
      start_bytes_(::alloc_count_bytes),
      was_counting_(::alloc_count_on) {
  ::alloc_count_on = true;
}

AllocationCount::~AllocationCount() { ::alloc_count_on = was_counting_; }

size_t AllocationCount::allocations() const { return ::alloc_count_calls - start_allocations_; }
size_t AllocationCount::bytes() const { return ::alloc_count_bytes - start_bytes_; }

}  // namespace orvel::library::testing
