// The messages of failed lookups in the value model and the evaluator: a
// missing dictionary key or argument, an unknown variable in code or math,
// a change to a name of the standard library, a field that a value lacks;
// and the two consistency stops of style reading and content copying.
//
// Contract: each builder returns the text (or the text with its hints,
// message first); the caller places it. Keys quoted as literals are escaped
// as string literals; names quoted as code stand between backticks as they
// are. The two stops never return.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

Str dict_missing_key_error(std::string_view key);
Str dict_key_no_default_error(std::string_view key);
// An index of a positional argument or the name of a named one.
Str args_key_no_default_error(const std::variant<int64_t, std::string_view>& key);

// With the subtraction hint when the name holds a hyphen-minus.
HintedMessage unknown_variable_error(std::string_view name);
// With the literal hint, the three standard-library hints or the two
// spacing and quoting hints.
HintedMessage unknown_math_variable_error(std::string_view name, bool in_global_scope);
Str constant_mutation_error(std::string_view name);
Str fields_on_type_error(Type type);
Str missing_field_error(Type type, std::string_view field);

class PropertyValue;
// Stops with "attempted to read a value of a different type than was
// written <element>.<field>: <debug>" (field 255 reads "label").
[[noreturn]] void style_value_type_mismatch(const ElementRecord& element, uint8_t field,
                                            const PropertyValue& value);
// Releases the content, then stops with "reference count overflow".
[[noreturn]] void content_ref_count_overflow(Value content);

}  // namespace orvel::library
