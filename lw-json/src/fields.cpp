/*
 * Reads the members of one JSON object by key, giving a C++ value or an error text that names the
 * key. The readers look keys up through `find`, which also notes every key asked for in `named_`.
 * `rest` returns the members whose keys were not noted, so it has to run after the reads whose
 * members it should leave out.
 */
#include "lw-json/fields.h"

#include <algorithm>

namespace lw::json {
namespace {

std::string quoted(std::string_view key) { return "`" + std::string(key) + "`"; }

std::string missing(std::string_view key) { return "missing field " + quoted(key); }

std::string wrong(std::string_view key, const Value& found, std::string_view expected) {
  return "invalid type for " + quoted(key) + ": " + type_name(found) + ", expected " +
         std::string(expected);
}

// Integers made by code are signed even when not negative.
bool non_negative_integer(const Value& v) {
  // A signed value is tested before it is accepted, so the callers' `get<std::uint64_t>()` cannot
  // wrap a negative number into a huge one.
  return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

}  // namespace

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
    default:
      return "a value";
  }
}

// The key is noted before the lookup, so one that is absent or holds the wrong type still counts
// as named. Null means the key is absent or `object_` is not an object. The pointer leads into
// `object_` and holds only while that object is unchanged.
const Value* Fields::find(std::string_view key) {
  named_.emplace_back(key);
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(std::string(key));
  return it == object_.end() ? nullptr : &*it;
}

support::Result<std::string, std::string> Fields::text(std::string_view key) {
  const Value* v = find(key);
  if (!v) return support::err(missing(key));
  if (!v->is_string()) return support::err(wrong(key, *v, "a string"));
  return v->get<std::string>();
}

// The fallback stands in for an absent key only; an explicit null is an error here, unlike in
// `optional_text`.
support::Result<std::string, std::string> Fields::text_or(std::string_view key,
                                                          std::string fallback) {
  const Value* v = find(key);
  if (!v) return fallback;
  if (!v->is_string()) return support::err(wrong(key, *v, "a string"));
  return v->get<std::string>();
}

support::Result<std::optional<std::string>, std::string> Fields::optional_text(
    std::string_view key) {
  const Value* v = find(key);
  if (!v || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return support::err(wrong(key, *v, "a string or null"));
  return std::optional<std::string>(v->get<std::string>());
}

// Absent and null both give an empty optional. `max` is inclusive: with a max of 10, 10 is
// returned, 11 is an invalid value, and 2.0 is an invalid type because it is stored as a float.
support::Result<std::optional<std::uint64_t>, std::string> Fields::optional_uint(
    std::string_view key, std::uint64_t max) {
  const Value* v = find(key);
  if (!v || v->is_null()) return std::optional<std::uint64_t>();
  std::string expected = "an integer from 0 to " + std::to_string(max) + " or null";
  if (!non_negative_integer(*v)) return support::err(wrong(key, *v, expected));
  std::uint64_t n = v->get<std::uint64_t>();
  if (n > max)
    return support::err("invalid value for " + quoted(key) + ": " + std::to_string(n) +
                        ", expected " + expected);
  return std::optional<std::uint64_t>(n);
}

support::Result<std::uint64_t, std::string> Fields::uint(std::string_view key, std::uint64_t max) {
  const Value* v = find(key);
  if (!v) return support::err(missing(key));
  std::string expected = "an integer from 0 to " + std::to_string(max);
  if (!non_negative_integer(*v)) return support::err(wrong(key, *v, expected));
  std::uint64_t n = v->get<std::uint64_t>();
  if (n > max)
    return support::err("invalid value for " + quoted(key) + ": " + std::to_string(n) +
                        ", expected " + expected);
  return n;
}

// An absent key gives null, the same as a member written as null; `required` keeps the two apart.
Value Fields::any(std::string_view key) {
  const Value* v = find(key);
  return v ? *v : Value();
}

support::Result<Value, std::string> Fields::required(std::string_view key) {
  const Value* v = find(key);
  if (!v) return support::err(missing(key));
  return *v;
}

// From {"id":"x","n":3,"z":true}, after reads of `id` and `n`, only `z` is copied out.
Extra Fields::rest() const {
  Extra out;
  if (!object_.is_object()) return out;
  for (auto it = object_.begin(); it != object_.end(); ++it)
    if (std::find(named_.begin(), named_.end(), it.key()) == named_.end())
      out.emplace(it.key(), it.value());
  return out;
}

}  // namespace lw::json
