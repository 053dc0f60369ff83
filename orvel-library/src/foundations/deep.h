// Walks over nested values (equality, hashing, representation, debug text)
// recurse once per level, and a document can nest values as deep as its
// loops go: each level runs on a stack with room to spare.
#pragma once

#include <type_traits>
#include <utility>

#include "orvel-utils/stack.h"
#include "support/expect.h"

namespace orvel::library {

// f() on the current stack while it has room, else on a fresh segment.
template <class F>
auto with_stack_room(F&& f) {
  auto result = utils::maybe_grow_stack(std::forward<F>(f));
  support::expect(result.ok(), "stack room for a deeply nested value");
  if constexpr (!std::is_void_v<std::invoke_result_t<F&>>) return std::move(*result);
}

}  // namespace orvel::library
