// JSON as the book store and the print profiles read and write it: a strict
// reader (a key given twice makes a document invalid, integers and floats stay
// apart as written, nesting is limited) and writers with exact byte output.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lw-json/value.h"
#include "support/result.h"

namespace lw::json {

// Deepest nesting of arrays and objects the reader takes.
inline constexpr std::size_t kMaxDepth = 512;

struct ParseError {
  std::string message;     // e.g. duplicate key "a"
  std::size_t line = 0;    // 1-based
  std::size_t column = 0;  // 1-based, in bytes
  // The message followed by " at line L column C".
  std::string text() const;
};

// Reads one JSON value from UTF-8 text; white space may surround it, nothing
// else. Numbers without fraction or exponent are integers, others floats; a
// float beyond the 64-bit range is refused.
support::Result<Value, ParseError> parse(std::string_view text, std::size_t max_depth = kMaxDepth);
// The same, keeping object members in the order of the text.
support::Result<Ordered, ParseError> parse_ordered(std::string_view text,
                                                   std::size_t max_depth = kMaxDepth);
// True when `text` reads as JSON under the rules above.
bool is_valid(std::string_view text);

// One line, no white space, no final line feed.
std::string write_compact(const Value& value);
std::string write_compact(const Ordered& value);
// Two spaces of indent per level, ": " after keys, {} and [] when empty, and a
// final line feed.
std::string write_pretty(const Value& value);
std::string write_pretty(const Ordered& value);

// Shortest text that reads back as the same double, always with a fraction
// or an exponent (6 as 6.0, 1e21 as 1e+21); NaN and infinities as null.
std::string format_float(double value);

// How a value is named in messages.
enum class Naming : unsigned char {
  Kind,  // "an object", "a string", "an integer", "a float", "a boolean", "null"
  // Booleans and numbers by kind and value, the rest by kind: "integer `3`",
  // "floating point `1.5`", "boolean `true`", "a string".
  KindAndScalar,
};
std::string type_name(const Value& value, Naming naming = Naming::Kind);

// Appends to the object `record` the members of `extra` that it lacks, in
// ascending byte order of their keys.
void append_extra(Ordered& record, const Extra& extra);

}  // namespace lw::json
