// Per-thread recycling of heap blocks of one size, for objects made and
// dropped at a high rate whose constructor costs less than the allocator:
// those too large for its per-thread cache (glibc keeps blocks up to about
// a kilobyte there; larger ones go through its shared bins), and small
// records built in a few stores, for which even that cache's checked path
// is most of the cost.
//
//   using Memory = RecycledMemory<sizeof(Block), 16>;
//   void* p = Memory::take();   // a block this thread kept, else ::operator new
//   Memory::give(p);            // kept (at most 16 per thread), else ::operator delete
//
// A block may be given back on a thread other than the one that took it: it
// is then kept by the giving thread. A thread's kept blocks are freed when
// the thread ends; a block given back after that (by a static object that
// outlives its thread's locals) goes straight to ::operator delete.
// Under AddressSanitizer a kept block is poisoned, so a use after it was
// given back is still caught.
#pragma once

#include <cstddef>
#include <new>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace orvel::utils {

template <std::size_t Size, std::size_t Keep>
class RecycledMemory {
 public:
  static void* take() {
    if (void* block = take_kept()) return block;
    return ::operator new(Size);
  }
  // A block this thread kept, or null when it keeps none: for a caller that
  // takes blocks in line and leaves the allocator to a path of its own.
  static void* take_kept() noexcept {
    Kept& k = kept();
    if (k.count == 0) return nullptr;
    void* block = k.blocks[--k.count];
    ASAN_UNPOISON_MEMORY_REGION(block, Size);
    return block;
  }

  static void give(void* block) noexcept {
    Kept& k = kept();
    if (k.count < k.limit) {
      ASAN_POISON_MEMORY_REGION(block, Size);
      k.blocks[k.count++] = block;
      return;
    }
    give_slow(block);
  }

  // For a class's own operator new and delete: a request of another size
  // (a class derived from it) goes to the global operators.
  static void* take(std::size_t size) { return size == Size ? take() : ::operator new(size); }
  static void give(void* block, std::size_t size) noexcept {
    if (size == Size)
      give(block);
    else
      ::operator delete(block);
  }

  // The number of blocks this thread keeps now.
  static std::size_t kept_count() noexcept { return kept().count; }

 private:
  enum class Phase : unsigned char { Fresh, Keeping, Ended };
  // Trivially destructible, so that reaching it costs no guard and it can
  // still be read once the thread's destructors have run. Its limit stays 0
  // until the first block is given back, which registers the cleaner; the
  // cleaner sets it to 0 again, so later blocks go straight to the global
  // operators on the fast paths' own tests.
  struct Kept {
    void* blocks[Keep];
    std::size_t count;
    std::size_t limit;
    Phase phase;
  };
  // Initial-exec: reached from position-independent code, the default model
  // compiles every reach as a call, and callers inlining take_kept would
  // keep their registers around it as around any call.
  static Kept& kept() noexcept {
    [[gnu::tls_model("initial-exec")]] thread_local Kept k{};
    return k;
  }
  // Frees the blocks the thread keeps when the thread ends.
  struct Cleaner {
    Cleaner() noexcept { kept().phase = Phase::Keeping; }
    ~Cleaner() {
      Kept& k = kept();
      while (k.count > 0) {
        void* block = k.blocks[--k.count];
        ASAN_UNPOISON_MEMORY_REGION(block, Size);
        ::operator delete(block);
      }
      k.limit = 0;
      k.phase = Phase::Ended;
    }
  };
  // Out of line: only the first block a thread gives back (which starts the
  // keeping), one over the limit, or one given back after the thread's end.
  [[gnu::noinline]] static void give_slow(void* block) noexcept {
    Kept& k = kept();
    if (k.phase == Phase::Fresh) {
      thread_local Cleaner cleaner;
      (void)cleaner;
      k.limit = Keep;
      ASAN_POISON_MEMORY_REGION(block, Size);
      k.blocks[k.count++] = block;
      return;
    }
    ::operator delete(block);
  }
};

}  // namespace orvel::utils
