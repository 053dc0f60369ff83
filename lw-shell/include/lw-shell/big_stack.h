// Start-up work on a thread of its own with a large stack: building a
// program's context can recurse deeper than the main thread allows.
#pragma once

#include <cstddef>
#include <functional>

namespace lw::shell {

inline constexpr std::size_t kContextStack = std::size_t{8} << 20;

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it.
// Gives 0, or the system error when the thread cannot be made (`work` not run).
int run_on_big_stack(const std::function<void()>& work, std::size_t stack_bytes = kContextStack);

}  // namespace lw::shell
