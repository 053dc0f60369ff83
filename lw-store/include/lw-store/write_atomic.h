// Every file of a book is written through write_atomic: a reader only ever
// sees the old contents or the new ones, whatever fails or crashes meanwhile.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "support/result.h"

namespace lw::store {

// Writes the bytes to "." + name + ".lwtmp-" + 8 hex digits beside the target
// (created exclusively), flushes it to disk, renames it over the target
// (retrying while the target is in use: 7 attempts over about a second) and
// flushes the folder. On failure the temporary is removed, the target is
// untouched and the bare system error is returned; the caller wraps it with
// store_io_error and its context. The target's folder must exist.
support::Result<void, std::error_code> write_atomic(const std::filesystem::path& target,
                                                    std::string_view bytes);

// The temporary's path for a target and an 8-digit suffix.
std::filesystem::path atomic_temp_path(const std::filesystem::path& target,
                                       std::string_view suffix);

// Test seam for fault injection.
enum class WriteStep { Create, Write, Flush, Rename };
struct WriteAtomicHooks {
  // Called before each step with the target; a non-zero errno value makes
  // the step fail with that error.
  std::function<int(WriteStep, const std::filesystem::path&)> fault;
  // Called in place of sleeping between rename attempts.
  std::function<void(std::chrono::milliseconds)> sleep;
};
// Empty hooks restore normal behaviour.
void set_write_atomic_hooks_for_testing(WriteAtomicHooks hooks);

}  // namespace lw::store
