// Typed reading of JSON members for the records of this library. Every
// reader refuses a value of the wrong JSON type with a sentence naming the
// key, the type found and the type expected.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lw-json/json.h"
#include "support/result.h"

namespace lw::layout::detail {

using Error = std::string;
template <class T>
using Read = support::Result<T, Error>;

// "string", "number", "integer", "object", ... as a reader names them.
std::string_view json_type_name(const json::Value& v);

Error wrong_type(std::string_view key, const json::Value& v, std::string_view expected);

Read<std::string> as_text(std::string_view key, const json::Value& v);
Read<bool> as_flag(std::string_view key, const json::Value& v);
// Any JSON number; an integer becomes the nearest double.
Read<double> as_number(std::string_view key, const json::Value& v);
// A non-negative integer without fraction or exponent that fits 32 bits.
Read<std::uint32_t> as_count(std::string_view key, const json::Value& v);
Read<std::uint64_t> as_byte_count(std::string_view key, const json::Value& v);

// The members of one JSON object, looked up by exact key.
class Members {
 public:
  // Refuses anything but an object; `what` names it in the message.
  static Read<Members> of(const json::Value& v, std::string_view what);

  // The member's value, or nullptr when the key is absent.
  const json::Value* find(std::string_view key) const;
  // Same, but a missing key is an error.
  Read<const json::Value*> require(std::string_view key) const;

  // Typed readers that leave `out` alone when the key is absent and
  // `required` is false.
  Read<bool> text(std::string_view key, std::string& out, bool required) const;
  Read<bool> flag(std::string_view key, bool& out, bool required) const;
  Read<bool> number(std::string_view key, double& out, bool required) const;
  Read<bool> count(std::string_view key, std::uint32_t& out, bool required) const;
  Read<bool> byte_count(std::string_view key, std::uint64_t& out, bool required) const;
  // Absent or null: none.
  Read<bool> text_or_null(std::string_view key, std::optional<std::string>& out) const;
  Read<bool> number_or_null(std::string_view key, std::optional<double>& out) const;

 private:
  explicit Members(const json::Value& obj, std::string_view what) : obj_(&obj), what_(what) {}
  template <class T, class F>
  Read<bool> typed(std::string_view key, T& out, bool required, F convert) const;

  const json::Value* obj_;
  std::string what_;
};

// Reads a JSON array with `read_item` for each element.
template <class T, class F>
Read<std::vector<T>> as_list(std::string_view key, const json::Value& v, F read_item) {
  if (!v.is_array()) return support::err(wrong_type(key, v, "array"));
  std::vector<T> items;
  items.reserve(v.size());
  for (const json::Value& item : v) {
    LW_TRY(T one, read_item(item));
    items.push_back(std::move(one));
  }
  return items;
}

}  // namespace lw::layout::detail
