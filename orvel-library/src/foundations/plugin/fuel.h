// The execution budget, put into a module's code before the interpreter
// sees it: one mutable i64 global is appended (so no index moves), and every
// function entry and loop header subtracts the number of instructions the
// code may run before the next such point (its own instructions, those of
// the blocks inside it, and the check's), trapping with `unreachable` (the
// global set to zero) when the rest of the budget does not cover them.
// Each function keeps the budget in a local of its own between the global's
// reads at its entry and after calls and its writes before calls and exits.
#pragma once

#include <optional>
#include <string>

#include "wabt/ir.h"

namespace orvel::library {

// Deeper nesting is refused: writing the module back recurses per level.
inline constexpr size_t kPluginMaxNesting = 2000;

// Instruments the module; an error text when its blocks nest too deep.
std::optional<std::string> add_execution_budget(wabt::Module& module, uint64_t fuel);

// Frees the module's code without recursing once per nesting level.
void dismantle_module_code(wabt::Module& module);

}  // namespace orvel::library
