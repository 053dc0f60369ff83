// The JSON value types by name, for headers that only pass values along or
// keep one in a record: this header reads only the JSON library's forward
// declarations, so the records of the store and the layout do not pull the
// whole library into every file that includes them. Code that looks into a
// value includes "lw-json/json.h".
#pragma once

#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace lw::json {

// A free JSON value: object members in ascending byte order of their keys.
using Value = nlohmann::json;
// A record as written: object members in the order they were added.
using Ordered = nlohmann::ordered_json;

// A free JSON value kept by value in a record whose header cannot see
// `Value`'s definition. It lives in place, with `Value`'s size: only its
// construction, copy and destruction are out of line. Reached with `*` and
// `->`, and assigned a `Value` as it stands. Made from a `Value` only
// explicitly: a braced list would otherwise build the holder, not the value
// (`{{"k", 1}}` would become the array ["k", 1]), so such a list is refused
// where the holder is made and must name `Value`.
class Held {
 public:
  Held() noexcept;       // null
  static Held object();  // {}
  explicit Held(const Value& value);
  explicit Held(Value&& value) noexcept;
  Held(const Held& other);
  Held(Held&& other) noexcept;
  Held& operator=(const Held& other);
  Held& operator=(Held&& other) noexcept;
  Held& operator=(const Value& value);
  Held& operator=(Value&& value) noexcept;
  ~Held();

  Value& operator*() noexcept { return *reinterpret_cast<Value*>(bytes_); }
  const Value& operator*() const noexcept { return *reinterpret_cast<const Value*>(bytes_); }
  Value* operator->() noexcept { return &**this; }
  const Value* operator->() const noexcept { return &**this; }

  friend bool operator==(const Held& a, const Held& b) noexcept;
  friend bool operator==(const Held& a, const Value& b) noexcept;

 private:
  // Checked against `Value` where it is defined.
  alignas(8) unsigned char bytes_[16];
};

// The members of an object that a record does not name, kept to be written
// back after the named ones, in ascending byte order of their keys.
using Extra = std::map<std::string, Held>;

}  // namespace lw::json
