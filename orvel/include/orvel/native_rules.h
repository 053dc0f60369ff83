// The built-in native show rules: for every element that produces output,
// per target, the rule realization shows it with when no user rule does.
//
// Contract: `register_builtin_show_rules` writes the whole table in its
// fixed order into an empty registry (a second registration of one element
// type and target stops the program). Rows whose element or rule does not
// exist yet are held by pending records and a rule that fails with an
// internal error, so the order and the count never change as they arrive.
// `builtin_show_rules` is the process-wide registry every library shares.
#pragma once

#include "orvel-library/foundations/native_show_rules.h"

namespace orvel {

inline constexpr size_t kBuiltinShowRuleCount = 120;

void register_builtin_show_rules(library::NativeShowRules& into);

const library::NativeShowRules& builtin_show_rules();

}  // namespace orvel
