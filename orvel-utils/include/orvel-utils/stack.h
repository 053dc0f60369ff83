// Stack guard for deep recursion (evaluation, nested layout).
//
// maybe_grow_stack(f) runs f() directly when at least kStackRedZone bytes of
// stack remain on the current thread; otherwise it runs f() on a fresh stack
// segment of kNewStackSize bytes and returns to the caller's stack
// afterwards. Segments have a guard page and are kept in a small per-thread
// pool. When no segment can be had, the result is a StackError instead of a
// crash. Exceptions thrown by f are carried back to the caller's stack and
// rethrown there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "support/result.h"

namespace orvel::utils {

inline constexpr std::size_t kStackRedZone = 32 * 1024;
inline constexpr std::size_t kNewStackSize = 2 * 1024 * 1024;

struct StackError {
  std::string message;
};

// Bytes left between the stack pointer and the current stack's limit, or
// none when the limit is unknown.
std::optional<std::size_t> remaining_stack();

namespace stack_detail {
// Runs fn(arg) on a fresh stack of `size` bytes; false (with *error set) when
// none could be allocated.
bool run_on_new_stack(std::size_t size, void (*fn)(void*), void* arg, std::string* error);
}  // namespace stack_detail

namespace stack_detail {

// The switching path, kept out of line so that the direct path adds almost
// nothing to each guarded frame.
template <class F>
[[gnu::noinline]] auto grow(std::size_t stack_size, F& f)
    -> support::Result<std::invoke_result_t<F&>, StackError> {
  using R = std::invoke_result_t<F&>;
  std::string error;
  if constexpr (std::is_void_v<R>) {
    auto call = [](void* p) { (*static_cast<F*>(p))(); };
    if (!run_on_new_stack(stack_size, call, static_cast<void*>(&f), &error))
      return support::err(StackError{error});
    return {};
  } else {
    struct Frame {
      F* f;
      std::optional<R> out;
    } frame{&f, std::nullopt};
    auto call = [](void* p) {
      auto* fr = static_cast<Frame*>(p);
      fr->out.emplace((*fr->f)());
    };
    if (!run_on_new_stack(stack_size, call, &frame, &error)) return support::err(StackError{error});
    return std::move(*frame.out);
  }
}

}  // namespace stack_detail

template <class F>
auto maybe_grow_stack(std::size_t red_zone, std::size_t stack_size, F&& f)
    -> support::Result<std::invoke_result_t<F&>, StackError> {
  auto room = remaining_stack();
  if (room && *room >= red_zone) [[likely]] {
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      f();
      return {};
    } else {
      return f();
    }
  }
  return stack_detail::grow(stack_size, f);
}

template <class F>
auto maybe_grow_stack(F&& f) {
  return maybe_grow_stack(kStackRedZone, kNewStackSize, std::forward<F>(f));
}

}  // namespace orvel::utils
