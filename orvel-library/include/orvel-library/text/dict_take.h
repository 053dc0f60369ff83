// Reading a language dictionary into a record: take each known key, then
// refuse whatever is left with the keys the record knows. Also the quoted
// lists those messages are made of, and the percentage form of ratios.
//
//   LW_TRY(Value name, dict_take(d, "name"));
//   ...
//   LW_TRY_VOID(dict_finish(d, {"name", "covers"}));
//
// The dictionary is the caller's value; its storage is copied on the first
// change when it is shared, so other holders never see a key go.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/value.h"
#include "support/result.h"

namespace orvel::library {

// Removes `key` and returns its value; the other keys keep their order.
// Absent: "dictionary does not contain key " and the key as a literal.
support::Result<Value, Str> dict_take(Value& dict, std::string_view key);
// Nothing when the dictionary is empty, else the unexpected-key message for
// its keys in order.
support::Result<void, Str> dict_finish(const Value& dict, std::span<const std::string_view> valid);
inline support::Result<void, Str> dict_finish(const Value& dict,
                                              std::initializer_list<std::string_view> valid) {
  return dict_finish(dict, std::span<const std::string_view>(valid.begin(), valid.size()));
}

// "unexpected key \"x\"" or "unexpected keys \"x\" and \"y\"", then, when
// valid keys are given, ", valid keys are " and those.
Str unexpected_key_error(std::span<const std::string_view> keys,
                         const std::span<const std::string_view>* valid);
// "a"; "a" and "b"; "a", "b", and "c" (names in double quotes, unescaped).
std::string join_quoted_list(std::span<const std::string_view> names);

// The ratio as a percentage in the debug form of floats: 0.25 "25.0%".
std::string ratio_display(double ratio, bool sign_plus = false);

}  // namespace orvel::library
