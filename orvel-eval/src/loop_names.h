// The stack bindings the names of a running loop's body resolved to.
//
// A body that defines no names runs in the scope around it at one depth
// of the stack, and while it runs nothing can add a binding to, or take
// one from, a scope at or below that depth: the loop's own variable is
// only given a new value, and scopes moving as the stack grows keep their
// bindings where they are. So a name read at that depth finds the same
// binding on every step, and the table hands it back without the stack
// search. Names read deeper (in a nested block's or loop's scope, which
// comes and goes) are neither kept nor answered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "orvel-library/foundations/records.h"
#include "orvel-syntax/node.h"

namespace orvel::eval {

class LoopNames {
 public:
  explicit LoopNames(std::size_t depth) : depth_(depth) {}

  // The binding `ident` found at stack depth `depth`; null when none is kept.
  library::Binding* find(const syntax::SyntaxNode& ident, std::size_t depth) const {
    if (depth != depth_) return nullptr;
    const Slot& s = slots_[slot_of(&ident)];
    return s.ident == &ident ? s.binding : nullptr;
  }
  // Keeps what `ident`'s stack search found at `depth`.
  void note(const syntax::SyntaxNode& ident, std::size_t depth, library::Binding* binding) {
    if (depth != depth_) return;
    slots_[slot_of(&ident)] = Slot{&ident, binding};
  }

 private:
  static constexpr std::size_t kSlots = 16;
  struct Slot {
    const syntax::SyntaxNode* ident = nullptr;
    library::Binding* binding = nullptr;
  };
  // Siblings lie side by side, so neighbouring names take neighbouring slots.
  static std::size_t slot_of(const syntax::SyntaxNode* ident) {
    return (reinterpret_cast<std::uintptr_t>(ident) / sizeof(syntax::SyntaxNode)) % kSlots;
  }

  std::size_t depth_;
  std::array<Slot, kSlots> slots_{};
};

}  // namespace orvel::eval
