// Process-wide allocator settings for a program that lays out books again
// and again (the application, and the benchmarks that stand for it).
//
// With glibc's defaults, freeing the few large buffers of a layout run (the
// PDF text, the book data, the scope tables) hands their pages back to the
// system, and the next run takes page faults to get them again: on this
// machine that cost more than the work itself. Keeping freed memory in the
// heap for reuse trades a resident size that stays at its peak for that.
// Call once, first thing in main, before any thread starts.
#pragma once

#include <malloc.h>

namespace support {

inline void keep_freed_memory_for_reuse() {
  // Setting either value also stops glibc from moving the thresholds itself.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);   // below 32 MiB, blocks come from the heap
  mallopt(M_TRIM_THRESHOLD, 512 << 20);  // return memory only above 512 MiB free
}

}  // namespace support
