// Our JSON reader: one RFC 8259 value read over bytes into values through
// ValueVisitor. It is written here rather than taken from a library because
// the loaders need a repeated key to keep its first place with the last
// value, a nesting budget of 128 and their own wording of errors, which no
// packaged reader gives together.
//
// Contract: strings are checked as UTF-8 by the reader itself; integers go
// through the visitor's range rule (-0 is the float -0.0, integers beyond 64
// bits the nearest double); only space, tab, LF and CR may follow the value.
// 127 levels of arrays and objects read, the 128th fails. A failure names
// what went wrong followed by " at line L column C": the line one-based,
// the column the bytes of that line up to and including the offending one
// (the bytes read, at the end of the data).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "orvel-library/foundations/value.h"
#include "support/result.h"

namespace orvel::library {

struct JsonReadError {
  std::string detail;  // "<what> at line L column C"
  uint32_t line = 1;   // one-based
  uint32_t column = 0;
};

inline constexpr int kJsonNestingBudget = 128;

support::Result<Value, JsonReadError> read_json(std::span<const uint8_t> data);

}  // namespace orvel::library
