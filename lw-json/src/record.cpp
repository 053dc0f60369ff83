/*
 * Words the errors for record members that do not fit, and holds the checks for objects and
 * unsigned integers. A failed check on a number yields a `Mismatch`, which `mismatch_message`
 * later joins with the key and the value found.
 */
#include "lw-json/record.h"

namespace lw::json {

// With `KindAndScalar`, booleans and numbers show their value, as in "integer `5`"; strings,
// arrays and objects are named by kind alone, so their contents stay out of the message.
std::string type_name(const Value& value, Naming naming) {
  const bool scalar = naming == Naming::KindAndScalar;
  switch (value.type()) {
    case Value::value_t::null:
      return "null";
    case Value::value_t::boolean:
      if (!scalar) return "a boolean";
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
      return scalar ? "integer `" + value.dump() + "`" : "an integer";
    case Value::value_t::number_float:
      return scalar ? "floating point `" + value.dump() + "`" : "a float";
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

// Nested calls build a path from the outside in: key `a` around key `b` around "x" gives "a: b:
// x".
std::string inside(std::string_view key, std::string inner) {
  return std::string(key) + ": " + inner;
}

std::string wanted_text(const Mismatch& why) {
  switch (why.want) {
    case Want::String:
      return "a string";
    case Want::Boolean:
      return "a boolean";
    case Want::Number:
      return "a number";
    case Want::Unsigned:
      return "an integer from 0 to " + std::to_string(why.max);
    case Want::Array:
      return "an array";
    case Want::Object:
      return "an object";
  }
  return "a value";
}

// For key `n` with a max of 255, 300 gives "invalid value for `n`: 300, expected an integer from 0
// to 255", while a string gives an invalid type.
std::string mismatch_message(std::string_view key, const Value& found, const Mismatch& why) {
  // Only integers are ever out of range, and their text is their digits.
  if (why.out_of_range) return invalid_value(key, found.dump(), wanted_text(why));
  return invalid_type(key, found, wanted_text(why));
}

namespace detail {

Read<void> check_object(std::string_view key, const Value& value) {
  if (!value.is_object()) return support::err(invalid_type(key, value, "an object"));
  return {};
}

// With a max of 255, both -1 and 256 are out of range, but 1.0 is a type mismatch because it is a
// float.
Take<std::uint64_t> take_unsigned(const Value& v, std::uint64_t max) {
  if (!v.is_number_integer()) return support::err(Mismatch{Want::Unsigned, false, max});
  // Integers that code builds are signed even when they are not negative.
  if (!v.is_number_unsigned() && v.get<std::int64_t>() < 0)
    return support::err(Mismatch{Want::Unsigned, true, max});
  // The sign has to be ruled out by now: -1 would convert to the largest 64-bit number and pass if
  // `max` were that large.
  const std::uint64_t n = v.get<std::uint64_t>();
  if (n > max) return support::err(Mismatch{Want::Unsigned, true, max});
  return n;
}

}  // namespace detail
}  // namespace lw::json
