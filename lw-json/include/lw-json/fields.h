// Reading one JSON object into a record: required and defaulted members with
// their types checked, and the members the record does not name kept aside.
// Errors are texts such as "missing field `title`".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/json.h"

namespace lw::json {

class Fields {
 public:
  // `object` must be a JSON object and outlive the reader.
  explicit Fields(const Value& object) : object_(object) {}

  // A string that must be there.
  support::Result<std::string, std::string> text(std::string_view key);
  // A string; `fallback` when the member is missing.
  support::Result<std::string, std::string> text_or(std::string_view key, std::string fallback);
  // A string or null; none when missing or null.
  support::Result<std::optional<std::string>, std::string> optional_text(std::string_view key);
  // A non-negative integer up to `max`, or null; none when missing or null.
  support::Result<std::optional<std::uint64_t>, std::string> optional_uint(std::string_view key,
                                                                           std::uint64_t max);
  // A non-negative integer up to `max` that must be there.
  support::Result<std::uint64_t, std::string> uint(std::string_view key, std::uint64_t max);
  // Any value; null when missing.
  Value any(std::string_view key);
  // Any value that must be there.
  support::Result<Value, std::string> required(std::string_view key);

  // The members not asked for by any of the calls above.
  Extra rest() const;

 private:
  const Value* find(std::string_view key);
  const Value& object_;
  std::vector<std::string> named_;
};

// "an object", "a string", ... for messages.
std::string type_name(const Value& value);

}  // namespace lw::json
