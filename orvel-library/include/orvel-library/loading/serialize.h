// Values onto the data model the encoders share: null, boolean, integer,
// float, text, bytes, sequence and map with string keys. Each format
// implements DataWriter; `serialize_value` is the one mapping.
//
// Contract: none is null, symbols their text, content a map whose first key
// is "func" (the element's name) followed by its set fields and "label"
// when labelled, arrays and dictionaries in order, and every other value its
// code representation as text. Nothing fails here; a writer that can refuse
// something keeps its own error. The walk runs through the stack guard, so
// values nested as deep as a document's loops go encode without overflow.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "orvel-library/foundations/value.h"

namespace orvel::library {

class DataWriter {
 public:
  virtual ~DataWriter() = default;
  virtual void null() = 0;
  virtual void boolean(bool b) = 0;
  virtual void integer(int64_t n) = 0;
  virtual void floating(double x) = 0;
  virtual void text(std::string_view s) = 0;
  // Text formats write "bytes(N)".
  virtual void bytes(std::span<const uint8_t> b) = 0;
  virtual void begin_seq(size_t len) = 0;
  virtual void end_seq() = 0;
  virtual void begin_map(size_t len) = 0;
  virtual void key(std::string_view k) = 0;
  virtual void end_map() = 0;
};

void serialize_value(const Value& v, DataWriter& w);

// JSON text: compact with no whitespace, or pretty with every item on its
// own line indented by two spaces per level and ": " after keys. NaN and
// the infinities are null; finite floats in their shortest round-trip form.
std::string encode_json(const Value& v, bool pretty);

}  // namespace orvel::library
