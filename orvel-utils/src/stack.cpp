// Stack segments are switched to with ucontext: the C library has it, it
// needs no extra package, and one switch per 2 MiB of recursion costs
// nothing worth a faster mechanism. The sanitizers are told about each
// switch, or they would take the new stack for a wild pointer.
#include "orvel-utils/stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ORVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEL_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ORVEL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVEL_TSAN 1
#endif
#endif

#ifdef ORVEL_ASAN
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef ORVEL_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace orvel::utils {

namespace {

std::size_t page_size() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

struct Segment {
  void* map = nullptr;  // start of the mapping (the guard page)
  std::size_t map_size = 0;
  char* low = nullptr;   // lowest usable byte
  std::size_t size = 0;  // usable bytes
};

// Free segments of this thread, reused by later switches.
struct SegmentPool {
  // Caps the idle segments a thread holds; release unmaps any beyond this, and the destructor
  // unmaps the rest when the thread exits.
  static constexpr std::size_t kKeep = 4;
  std::vector<Segment> free;
  ~SegmentPool() {
    for (Segment& s : free) munmap(s.map, s.map_size);
  }
};

thread_local SegmentPool t_pool;

// Takes a pooled segment of exactly the rounded size, or maps a new one. With 4096-byte pages, a
// request for 10000 bytes becomes 12288 usable bytes in a 16384-byte mapping. On failure it sets
// *error and leaves *out alone.
bool acquire(std::size_t size, Segment* out, std::string* error) {
  std::size_t page = page_size();
  size = (size + page - 1) / page * page;
  auto& pool = t_pool.free;
  for (std::size_t i = 0; i < pool.size(); ++i) {
    if (pool[i].size == size) {
      *out = pool[i];
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  std::size_t map_size = size + page;
  // Unsigned addition wraps, so a sum below size means the guard page did not fit.
  if (map_size < size) {
    *error = "cannot allocate a new stack of " + std::to_string(size) + " bytes";
    return false;
  }
  void* map = mmap(nullptr, map_size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (map == MAP_FAILED) {
    *error = "cannot allocate a new stack of " + std::to_string(size) + " bytes";
    return false;
  }
  // Stacks grow downwards, so the guard is the lowest page.
  if (mprotect(map, page, PROT_NONE) != 0) {  // overflow faults instead of corrupting
    munmap(map, map_size);
    *error = "cannot protect a new stack";
    return false;
  }
  *out = Segment{map, map_size, static_cast<char*>(map) + page, size};
  return true;
}

void release(const Segment& s) {
  if (t_pool.free.size() < SegmentPool::kKeep)
    t_pool.free.push_back(s);
  else
    munmap(s.map, s.map_size);
}

// The lowest usable address of the stack the thread runs on now (0: unknown).
thread_local std::uintptr_t t_limit = 0;
thread_local bool t_limit_known = false;

// Asks the system once per thread and also remembers a failed query, as 0. While a segment is in
// use, run_on_new_stack replaces the cached value with that segment's low end.
std::uintptr_t thread_stack_limit() {
  if (!t_limit_known) {
    t_limit_known = true;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      void* addr = nullptr;
      std::size_t size = 0;
      if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
        std::size_t guard = 0;
        pthread_attr_getguardsize(&attr, &guard);
        t_limit = reinterpret_cast<std::uintptr_t>(addr) + guard;
      }
      pthread_attr_destroy(&attr);
    }
  }
  return t_limit;
}

// Lives in the frame of run_on_new_stack, which stays suspended while the callee runs, so both
// stacks can use it by pointer.
struct Switch {
  ucontext_t caller;
  ucontext_t callee;
  void (*fn)(void*);
  void* arg;
  // Carries an exception from fn back to the caller's stack, since unwinding cannot cross from one
  // stack to the other.
  std::exception_ptr error;
#ifdef ORVEL_ASAN
  const void* caller_bottom = nullptr;
  std::size_t caller_size = 0;
#endif
#ifdef ORVEL_TSAN
  void* caller_fiber = nullptr;
#endif
};

// First function on the new stack. makecontext passes int arguments, so the Switch pointer arrives
// as two 32-bit halves and is joined here.
void trampoline(unsigned hi, unsigned lo) {
  auto* sw = reinterpret_cast<Switch*>((std::uintptr_t(hi) << 32) | std::uintptr_t(lo));
#ifdef ORVEL_ASAN
  // Completes the switch begun by the caller and records the caller's stack bounds, needed to
  // announce the way back.
  __sanitizer_finish_switch_fiber(nullptr, &sw->caller_bottom, &sw->caller_size);
#endif
  try {
    sw->fn(sw->arg);
  } catch (...) {
    sw->error = std::current_exception();
  }
#ifdef ORVEL_ASAN
  __sanitizer_start_switch_fiber(nullptr, sw->caller_bottom,
                                 sw->caller_size);  // this stack is done
#endif
#ifdef ORVEL_TSAN
  __tsan_switch_to_fiber(sw->caller_fiber, 0);
#endif
  // Resumes the caller just after its swapcontext. Returning instead would end the thread, because
  // uc_link is null.
  setcontext(&sw->caller);
}

}  // namespace

// Gives the bytes between the current frame and the stack's lowest usable address, or nullopt if
// that address is unknown. A frame at 0x9000 with a limit of 0x5000 leaves 0x4000 bytes.
std::optional<std::size_t> remaining_stack() {
  std::uintptr_t limit = thread_stack_limit();
  if (limit == 0) return std::nullopt;
  auto sp = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return sp > limit ? sp - limit : 0;
}

namespace stack_detail {

// Runs fn(arg) to its end on another stack of the same thread before returning. False means fn was
// not run and *error says why; an exception from fn is rethrown here.
bool run_on_new_stack(std::size_t size, void (*fn)(void*), void* arg, std::string* error) {
  Segment seg;
  if (!acquire(size, &seg, error)) return false;
  Switch sw{};
  sw.fn = fn;
  sw.arg = arg;
  // makecontext needs a context already filled by getcontext, and the stack fields must be set
  // between the two calls.
  if (getcontext(&sw.callee) != 0) {
    release(seg);
    *error = "cannot switch to a new stack";
    return false;
  }
  sw.callee.uc_stack.ss_sp = seg.low;
  sw.callee.uc_stack.ss_size = seg.size;
  sw.callee.uc_link = nullptr;
  auto bits = reinterpret_cast<std::uintptr_t>(&sw);
  makecontext(&sw.callee, reinterpret_cast<void (*)()>(&trampoline), 2,
              static_cast<unsigned>(bits >> 32), static_cast<unsigned>(bits & 0xFFFFFFFFu));

  // This call must come before the assignment: it marks the limit as known, so a later query on
  // the new stack cannot overwrite it with the thread's original limit. In nested switches it
  // saves the outer segment's limit.
  std::uintptr_t saved_limit = thread_stack_limit();
  t_limit = reinterpret_cast<std::uintptr_t>(seg.low);
#ifdef ORVEL_TSAN
  sw.caller_fiber = __tsan_get_current_fiber();
  void* fiber = __tsan_create_fiber(0);
  __tsan_switch_to_fiber(fiber, 0);
#endif
#ifdef ORVEL_ASAN
  void* fake_stack = nullptr;
  __sanitizer_start_switch_fiber(&fake_stack, seg.low, seg.size);
#endif
  swapcontext(&sw.caller, &sw.callee);
#ifdef ORVEL_ASAN
  __sanitizer_finish_switch_fiber(fake_stack, nullptr, nullptr);
#endif
#ifdef ORVEL_TSAN
  // The fiber can be destroyed only now that the thread has left it.
  __tsan_destroy_fiber(fiber);
#endif
  t_limit = saved_limit;
  // The segment goes back before the rethrow, so a throwing fn does not leak it.
  release(seg);
  if (sw.error) std::rethrow_exception(sw.error);
  return true;
}

}  // namespace stack_detail

}  // namespace orvel::utils
