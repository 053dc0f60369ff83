// The store's clock and its two time texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace lw::store {

// Milliseconds since 1970-01-01T00:00:00 UTC; a clock before 1970 reads 0.
std::uint64_t now_ms();

// "YYYY-MM-DDTHH:MM:SSZ" of whole seconds, for times stored in files.
std::string utc_timestamp(std::uint64_t ms);
// "YYYYMMDDTHHMMSSmmmZ", for file names; fixed width, so byte order is time order.
std::string backup_stamp(std::uint64_t ms);

// Test seam: until called again with an empty function, now_ms() returns what
// `clock` returns.
void set_clock_for_testing(std::function<std::uint64_t()> clock);

}  // namespace lw::store
