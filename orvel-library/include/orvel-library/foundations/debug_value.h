// The debug texts of values: every variant of Value, functions, labels,
// lengths, ratios and relative lengths, and the small optional forms that
// element fields and style entries print.
//
// Contract: each writer appends to the formatter (debug.h). Nested values
// recurse under maybe_grow_stack, so a value nested a million deep prints.
// Colours and gradients print through visualize/color_debug.h, tilings
// through layout/frame_debug.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

void debug_value(DebugFormatter& f, const Value& v);
// The function's name (through pre-applied arguments), or nothing for a
// closure without one.
std::optional<std::string_view> func_name(const FuncRef& fn);
// "Func(" + the name, or "..", + ")".
void debug_func(DebugFormatter& f, const FuncRef& fn);
// "Label(" + the name in text-debug form + ")".
void debug_label(DebugFormatter& f, uint64_t pico_id);
void debug_length(DebugFormatter& f, Length l);
void debug_rel_length(DebugFormatter& f, Rel r);
// The ratio times 100, then "%".
void debug_ratio(DebugFormatter& f, Ratio r);
// Raw units of 1/127 point, printed in points, then "pt".
void debug_abs(DebugFormatter& f, double abs_units);

// "None" or "Some(" + the relative length + ")".
void debug_optional_rel(DebugFormatter& f, const std::optional<Rel>& r);
// "None" or "Some(" + the text in text-debug form + ")".
void debug_optional_str(DebugFormatter& f, const std::optional<Str>& s);

// The plain (or alternate) debug text as a string.
std::string debug_string(const Value& v, bool alternate = false);

}  // namespace orvel::library
