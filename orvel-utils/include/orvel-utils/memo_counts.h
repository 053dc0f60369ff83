// The entries of the engine's caches one by one, for benchmarks that report
// what a run stored in each (the difference of two readings is a run's
// misses, since every miss stores its entry).
//
// memo_entry_counts() reads every registered cache by name, in name order;
// caches that share a name are summed into one line. Each cache is read
// under its own locks, so a reading taken while other threads store is a
// count of some moment per cache, not of one moment for all.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace orvel::utils {

std::map<std::string, std::size_t> memo_entry_counts();

}  // namespace orvel::utils
