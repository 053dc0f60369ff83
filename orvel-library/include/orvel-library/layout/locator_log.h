// The keys one stretch of a thread's work derived children for under one
// split locator, each with the count it stood at: what is needed to reuse
// that work's locations later, when the same keys stand at the same counts.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "orvel-library/layout/locator.h"

namespace orvel::library {

struct LocatorKeyLog {
  const SplitLocator* split = nullptr;
  // (key, disambiguator) of every derivation under `split`, in order.
  std::vector<std::pair<Hash128, uint64_t>> uses;
};

// Logs this thread's derivations into `log` (none when null) and returns
// the log in force before, for the caller to put back.
LocatorKeyLog* swap_thread_locator_log(LocatorKeyLog* log);
// The log in force on this thread, if any.
LocatorKeyLog* thread_locator_log();

}  // namespace orvel::library
