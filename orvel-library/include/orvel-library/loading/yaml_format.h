// YAML both ways, over libyaml's events and emitter.
//
// Contract: the reader converts the first document of a stream (an empty
// stream is none; a second document fails without a position). Plain
// scalars resolve by `yaml_plain_scalar_value` (YAML 1.2 core forms, no
// "yes", "on" or underscores); local tags fail, core tags check their text.
// Keys are scalar texts. 128 nested sequences and mappings read, the 129th
// fails. Each alias replays its anchored events as a separate copy, and the
// events converted, replays included, may not exceed max(1000, 100 x the
// document's events): beyond that the alias fails with "repetition limit
// exceeded", so nested aliases cannot grow a document exponentially.
// Errors the parser can place carry its byte index, line and column.
//
// The writer emits block style; a string that would read back as another
// kind is double-quoted; NaN and the infinities are ".nan", ".inf", "-.inf".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "orvel-library/foundations/value.h"
#include "orvel-library/loading/data_read_error.h"
#include "support/result.h"

namespace orvel::library {

inline constexpr int kYamlNestingBudget = 128;

support::Result<Value, DataReadError> read_yaml(std::span<const uint8_t> data);

// The value an untagged plain scalar stands for.
Value yaml_plain_scalar_value(std::string_view text);

support::Result<std::string, std::string> encode_yaml(const Value& v);

}  // namespace orvel::library
