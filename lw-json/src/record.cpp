#include "lw-json/record.h"

namespace lw::json {

std::string type_name(const Value& value) {
  switch (value.type()) {
    case Value::value_t::null:
      return "null";
    case Value::value_t::boolean:
      return "a boolean";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
      return "an integer";
    case Value::value_t::number_float:
      return "a float";
    case Value::value_t::string:
      return "a string";
    case Value::value_t::array:
      return "an array";
    case Value::value_t::object:
      return "an object";
    case Value::value_t::binary:
    case Value::value_t::discarded:
      break;
  }
  return "a value";
}

std::string missing_field(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string invalid_type(std::string_view key, const Value& found, std::string_view expected) {
  return "invalid type for `" + std::string(key) + "`: " + type_name(found) + ", expected " +
         std::string(expected);
}

std::string invalid_value(std::string_view key, std::string_view found, std::string_view expected) {
  return "invalid value for `" + std::string(key) + "`: " + std::string(found) + ", expected " +
         std::string(expected);
}

std::string inside(std::string_view key, std::string inner) {
  return std::string(key) + ": " + inner;
}

namespace detail {

Read<void> check_object(std::string_view key, const Value& value) {
  if (!value.is_object()) return support::err(invalid_type(key, value, "an object"));
  return {};
}

Read<std::uint64_t> unsigned_in(std::string_view key, const Value& v, std::uint64_t max) {
  const std::string expected = "an integer from 0 to " + std::to_string(max);
  if (!v.is_number_integer()) return support::err(invalid_type(key, v, expected));
  // Integers that code builds are signed even when they are not negative.
  if (!v.is_number_unsigned() && v.get<std::int64_t>() < 0)
    return support::err(invalid_value(key, std::to_string(v.get<std::int64_t>()), expected));
  const std::uint64_t n = v.get<std::uint64_t>();
  if (n > max) return support::err(invalid_value(key, std::to_string(n), expected));
  return n;
}

}  // namespace detail
}  // namespace lw::json
