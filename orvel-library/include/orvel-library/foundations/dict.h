// Dictionaries: the dictionary type's constructor and scope of methods, and
// the insertion and removal rules the evaluator applies in place when
// insert and remove are called on a variable.
//
// A dictionary value shares one ordered map; every change first makes it
// unique, so no other holder sees it. Inserting a present key replaces its
// value in its place, a new key goes to the end; removal keeps the order of
// the other entries.
#pragma once

#include <optional>
#include <string_view>

#include "orvel-library/foundations/func.h"

namespace orvel::library {

// Inserts or replaces `key` in the dictionary value `dict`.
void dict_insert(Value& dict, Str key, Value value);
// Removes `key` and returns its value. Absent: the default when given, else
// "dictionary does not contain key <key as a literal>".
support::Result<Value, Str> dict_remove(Value& dict, std::string_view key,
                                        std::optional<Value> fallback);

const FunctionRecord* dict_type_constructor();
const Scope* dict_type_scope();

}  // namespace orvel::library
