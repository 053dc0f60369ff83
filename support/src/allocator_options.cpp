// mimalloc's options for the release programs, set as the process starts:
// it reads each one when it first needs it, after this has run.
#include <mimalloc.h>

namespace {

// mimalloc gives a page back to the system 25 ms after it empties; a compile
// attempt's next phase then faults the same memory in again (about 14 MB
// for a cold novel, mostly on the pool's threads, whose faults take turns on
// the process's memory map). Kept about as long as an attempt, it is reused.
// Set as a default, so MIMALLOC_DECOMMIT_DELAY still overrides it.
[[gnu::constructor]] void set_allocator_options() {
  mi_option_set_default(mi_option_decommit_delay, 250);
}

}  // namespace
