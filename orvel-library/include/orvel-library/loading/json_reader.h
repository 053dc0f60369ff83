// Our JSON reader: one RFC 8259 value read over bytes into values through
// ValueVisitor. It is written here rather than taken from a library because
// the loaders need a repeated key to keep its first place with the last
// value, a nesting budget of 128 and their own wording of errors, which no
// packaged reader gives together.
//
// Contract: strings are checked as UTF-8 by the reader itself; integers go
// through the visitor's range rule (-0 is the float -0.0, integers beyond 64
// bits the nearest double); only space, tab, LF and CR may follow the value.
// 127 levels of arrays and objects read, the 128th fails (fewer for a value
// read as nested `depth` levels inside a larger one). A failure names
// what went wrong followed by " at line L column C": the line one-based,
// the column the bytes of that line up to and including the offending one
// (the bytes read, at the end of the data).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/value.h"
#include "support/result.h"

namespace orvel::library {

struct JsonReadError {
  std::string detail;  // "<what> at line L column C"
  uint32_t line = 1;   // one-based
  uint32_t column = 0;
};

inline constexpr int kJsonNestingBudget = 128;

// `depth` counts the arrays and objects the value stands inside when it is a
// part of a larger text, whose budget it then shares; a part that reads at
// its depth reads the same inside the whole.
support::Result<Value, JsonReadError> read_json(std::span<const uint8_t> data, int depth = 0);

// JSON text handed over with the value `read_json` makes of it, by a maker
// that built both at once (from parts it keeps read between uses): the
// `json` loader takes the value as it is instead of reading the text. The
// maker answers for the two agreeing.
class JsonText final : public ByteSource {
 public:
  static constexpr Hash128 kKind = {0x62797465732d6a73ULL, 0x6f6e000000000008ULL};
  JsonText(std::string text, Value value) : text_(std::move(text)), value_(std::move(value)) {}
  Hash128 kind() const override { return kKind; }
  std::span<const uint8_t> bytes() const override {
    return {reinterpret_cast<const uint8_t*>(text_.data()), text_.size()};
  }
  const Value& value() const { return value_; }

 private:
  std::string text_;
  Value value_;
};

}  // namespace orvel::library
