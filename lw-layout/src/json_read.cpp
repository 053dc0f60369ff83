/*
 * Turns JSON values into C++ values, or into an error sentence that names the key. The free
 * converters each test the type of one value; Members looks a key up in an object and, through
 * typed, hands what it finds to one of those converters, so a missing key and a wrong type come
 * back in the same Read result. Members keeps a pointer to the object, not a copy, so the value
 * given to Members::of must outlive it and the pointers that find and require return.
 */
#include "json_read.h"

#include <limits>

namespace lw::layout::detail {

std::string_view json_type_name(const json::Value& v) {
  switch (v.type()) {
    case json::Value::value_t::null:
      return "null";
    case json::Value::value_t::boolean:
      return "boolean";
    case json::Value::value_t::string:
      return "string";
    // Both integer storages share one name, so a message doesn't reveal how the number happens to
    // be stored.
    case json::Value::value_t::number_integer:
    case json::Value::value_t::number_unsigned:
      return "integer";
    case json::Value::value_t::number_float:
      return "number with a fraction";
    case json::Value::value_t::object:
      return "object";
    case json::Value::value_t::array:
      return "array";
    default:
      return "value";
  }
}

namespace {

std::string with_article(std::string_view noun) {
  // Only a vowel at position 0 counts: "integer" becomes "an integer", while "string" becomes "a
  // string" despite its later "i".
  const bool vowel = noun.find_first_of("aeiou") == 0;
  return std::string(vowel ? "an " : "a ") + std::string(noun);
}

}  // namespace

// Null is named without an article. With key "size", the value 2.5 and "integer" expected, the
// result reads: "size" holds a number with a fraction where an integer belongs.
Error wrong_type(std::string_view key, const json::Value& v, std::string_view expected) {
  const std::string found = v.is_null() ? std::string("null") : with_article(json_type_name(v));
  return "\"" + std::string(key) + "\" holds " + found + " where " + with_article(expected) +
         " belongs";
}

Read<std::string> as_text(std::string_view key, const json::Value& v) {
  if (!v.is_string()) return support::err(wrong_type(key, v, "string"));
  return v.get<std::string>();
}

Read<bool> as_flag(std::string_view key, const json::Value& v) {
  if (!v.is_boolean()) return support::err(wrong_type(key, v, "boolean"));
  return v.get<bool>();
}

Read<double> as_number(std::string_view key, const json::Value& v) {
  // Unsigned goes first so that a value above 9223372036854775807 is not squeezed through int64_t
  // and turned negative.
  if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
  if (v.is_number_float()) return v.get<double>();
  return support::err(wrong_type(key, v, "number"));
}

Read<std::uint64_t> as_byte_count(std::string_view key, const json::Value& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(v.get<std::int64_t>());
  // Reached only by negative integers, which get their own message because their type is right. A
  // float such as 3.0 falls through to the type error, even with no fractional part.
  if (v.is_number_integer())
    return support::err(Error("\"") + std::string(key) + "\" holds a negative count");
  return support::err(wrong_type(key, v, "integer"));
}

Read<std::uint32_t> as_count(std::string_view key, const json::Value& v) {
  LW_TRY(std::uint64_t n, as_byte_count(key, v));
  // The range is tested before the cast, which would otherwise wrap 4294967296 to 0 without an
  // error.
  if (n > std::numeric_limits<std::uint32_t>::max())
    return support::err(Error("\"") + std::string(key) + "\" holds a count beyond 4294967295");
  return static_cast<std::uint32_t>(n);
}

Read<Members> Members::of(const json::Value& v, std::string_view what) {
  if (!v.is_object()) return support::err(wrong_type(what, v, "object"));
  return Members(v, what);
}

const json::Value* Members::find(std::string_view key) const {
  auto it = obj_->find(std::string(key));
  return it == obj_->end() ? nullptr : &*it;
}

Read<const json::Value*> Members::require(std::string_view key) const {
  const json::Value* v = find(key);
  if (v == nullptr)
    return support::err("\"" + what_ + "\" lacks the key \"" + std::string(key) + "\"");
  return v;
}

// Shared body of the five readers below. The result is true when the key was present and
// converted, and false when it was absent and optional. A null member counts as present, so it
// goes to the converter and fails there as a wrong type.
template <class T, class F>
Read<bool> Members::typed(std::string_view key, T& out, bool required, F convert) const {
  const json::Value* v = find(key);
  if (v == nullptr) {
    if (required)
      return support::err("\"" + what_ + "\" lacks the key \"" + std::string(key) + "\"");
    return false;
  }
  LW_TRY(out, convert(key, *v));
  return true;
}

Read<bool> Members::text(std::string_view key, std::string& out, bool required) const {
  return typed(key, out, required, as_text);
}
Read<bool> Members::flag(std::string_view key, bool& out, bool required) const {
  return typed(key, out, required, as_flag);
}
Read<bool> Members::number(std::string_view key, double& out, bool required) const {
  return typed(key, out, required, as_number);
}
Read<bool> Members::count(std::string_view key, std::uint32_t& out, bool required) const {
  return typed(key, out, required, as_count);
}
Read<bool> Members::byte_count(std::string_view key, std::uint64_t& out, bool required) const {
  return typed(key, out, required, as_byte_count);
}

Read<bool> Members::text_or_null(std::string_view key, std::optional<std::string>& out) const {
  const json::Value* v = find(key);
  // Unlike typed, an absent key clears `out` here. The return value keeps the two cases apart:
  // true for an explicit null, false for no key.
  if (v == nullptr || v->is_null()) {
    out.reset();
    return v != nullptr;
  }
  LW_TRY(out, as_text(key, *v));
  return true;
}

Read<bool> Members::number_or_null(std::string_view key, std::optional<double>& out) const {
  const json::Value* v = find(key);
  if (v == nullptr || v->is_null()) {
    out.reset();
    return v != nullptr;
  }
  LW_TRY(out, as_number(key, *v));
  return true;
}

}  // namespace lw::layout::detail
