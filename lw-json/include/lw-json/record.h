// One field table per record drives both directions: reading a JSON object
// into a struct (types checked, required members enforced, unknown keys kept)
// and writing the struct back in the table's order. A table is a constexpr
// array of `field<&T::member>("key")` entries; the member's type picks how it
// is read and written:
//   std::string, bool, double, unsigned integers, Value and Held (anything,
//   null too),
//   std::vector<X>, std::map<std::string, std::string>, std::optional<X>
//   (absent or null is none, none is written as null), and a nested record,
//   named by its table: `field<&T::margins, &kMargins>("margins")`.
// Every message has one wording, with the path from the record to the fault:
//   missing field `title`
//   invalid type for `fontSize`: a string, expected a number
//   units[0]: invalid value for `level`: 300, expected an integer from 0 to 255
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lw-json/json.h"
#include "support/result.h"

namespace lw::json {

template <class T>
using Read = support::Result<T, std::string>;

enum class Need : std::uint8_t {
  Required,  // a missing key is a fault
  Optional,  // a missing key leaves the member as the record held it
};

enum class Emit : std::uint8_t {
  Always,      // written even when null
  UnlessNull,  // left out when it would be written as null
};

template <class T>
struct Field {
  std::string_view key;
  Need need;
  Emit emit;
  Read<void> (*read)(std::string_view key, const Value& value, T& record);
  Ordered (*write)(const T& record);
};

template <class T>
struct Record {
  std::span<const Field<T>> fields;
  Extra T::*extra = nullptr;  // where unknown keys are kept; none: they are dropped
};

// The messages, for records that check more than the table says.
std::string missing_field(std::string_view key);
std::string invalid_type(std::string_view key, const Value& found, std::string_view expected);
std::string invalid_value(std::string_view key, std::string_view found, std::string_view expected);
// `inner` (a message of a nested value) behind the path "key: ".
std::string inside(std::string_view key, std::string inner);

// What a one-value reader wanted, so that each reader of arguments or records
// can put a refusal in its own words.
enum class Want : std::uint8_t { String, Boolean, Number, Unsigned, Array, Object };

// Why a value was refused: it is of another kind than wanted, or of the
// wanted kind but out of range (a negative or too large integer).
struct Mismatch {
  Want want;
  bool out_of_range = false;
  std::uint64_t max = 0;  // the largest integer an unsigned reader takes
};

template <class T>
using Take = support::Result<T, Mismatch>;

// What was wanted, in the records' words: "a string", "an integer from 0 to
// 255", ...
std::string wanted_text(const Mismatch& why);
// The record's words for `found` refused at `key`: "invalid type for `key`:
// ..." or "invalid value for `key`: ...".
std::string mismatch_message(std::string_view key, const Value& found, const Mismatch& why);

namespace detail {

Read<void> check_object(std::string_view key, const Value& value);
// A non-negative integer up to `max`.
Take<std::uint64_t> take_unsigned(const Value& value, std::uint64_t max);
// Is `key` one of `fields`'s keys?
template <class T>
bool named(std::span<const Field<T>> fields, std::string_view key) {
  for (const Field<T>& f : fields)
    if (f.key == key) return true;
  return false;
}

template <class M, const auto*... Sub>
struct Codec;

// A value read whole by its codec's `take`, which gives the value or why it
// was refused.
template <class X>
struct TakenWhole {
  static Read<void> read(std::string_view key, const Value& v, X& out) {
    Take<X> taken = Codec<X>::take(v);
    if (!taken) return support::err(mismatch_message(key, v, taken.error()));
    out = std::move(taken).value();
    return {};
  }
};

template <>
struct Codec<std::string> : TakenWhole<std::string> {
  static Take<std::string> take(const Value& v) {
    if (!v.is_string()) return support::err(Mismatch{Want::String});
    return v.get_ref<const std::string&>();
  }
  static Ordered write(const std::string& s) { return s; }
};

template <>
struct Codec<bool> : TakenWhole<bool> {
  static Take<bool> take(const Value& v) {
    if (!v.is_boolean()) return support::err(Mismatch{Want::Boolean});
    return v.get<bool>();
  }
  static Ordered write(bool b) { return b; }
};

// Any JSON number; an integer becomes the nearest double.
template <>
struct Codec<double> : TakenWhole<double> {
  static Take<double> take(const Value& v) {
    if (!v.is_number()) return support::err(Mismatch{Want::Number});
    return v.get<double>();
  }
  static Ordered write(double d) { return d; }
};

template <class U>
requires(std::is_unsigned_v<U> && !std::is_same_v<U, bool>) struct Codec<U> : TakenWhole<U> {
  static Take<U> take(const Value& v) {
    LW_TRY(std::uint64_t n, take_unsigned(v, std::numeric_limits<U>::max()));
    return static_cast<U>(n);
  }
  static Ordered write(U n) { return n; }
};

template <>
struct Codec<Value> : TakenWhole<Value> {
  static Take<Value> take(const Value& v) { return v; }
  static Ordered write(const Value& v) { return Ordered(v); }
};

template <>
struct Codec<Held> {
  static Read<void> read(std::string_view, const Value& v, Held& out) {
    out = Held(v);
    return {};
  }
  static Ordered write(const Held& h) { return Ordered(*h); }
};

template <class X, const auto*... Sub>
struct Codec<std::vector<X>, Sub...> {
  static Read<void> read(std::string_view key, const Value& v, std::vector<X>& out) {
    if (!v.is_array()) return support::err(invalid_type(key, v, "an array"));
    out.clear();
    out.reserve(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      const std::string item = std::string(key) + "[" + std::to_string(i) + "]";
      LW_TRY_VOID((Codec<X, Sub...>::read(item, v[i], out.emplace_back())));
    }
    return {};
  }
  static Ordered write(const std::vector<X>& items) {
    Ordered a = Ordered::array();
    for (const X& x : items) a.push_back(Codec<X, Sub...>::write(x));
    return a;
  }
};

template <>
struct Codec<std::map<std::string, std::string>> {
  static Read<void> read(std::string_view key, const Value& v,
                         std::map<std::string, std::string>& out) {
    if (!v.is_object()) return support::err(invalid_type(key, v, "an object"));
    out.clear();
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string item = std::string(key) + "." + it.key();
      LW_TRY_VOID(Codec<std::string>::read(item, it.value(), out[it.key()]));
    }
    return {};
  }
  static Ordered write(const std::map<std::string, std::string>& m) {
    Ordered o = Ordered::object();
    for (const auto& [k, v] : m) o[k] = v;
    return o;
  }
};

template <class X, const auto*... Sub>
struct Codec<std::optional<X>, Sub...> {
  static Read<void> read(std::string_view key, const Value& v, std::optional<X>& out) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    return Codec<X, Sub...>::read(key, v, out.emplace());
  }
  static Ordered write(const std::optional<X>& x) {
    return x ? Codec<X, Sub...>::write(*x) : Ordered(nullptr);
  }
};

}  // namespace detail

// One value read as a member of type `T` is (a text, flag, number, unsigned
// integer or any value), for readers with words of their own.
template <class T>
Take<T> take(const Value& value) {
  return detail::Codec<T>::take(value);
}

// Reads the members of the object `value` named in `record` into `out`,
// leaving what the table does not name (or marks optional and is missing) as
// `out` held it.
template <class T>
Read<void> read_into(const Value& value, const Record<T>& record, T& out) {
  if (!value.is_object())
    return support::err("invalid type: " + type_name(value) + ", expected an object");
  for (const Field<T>& f : record.fields) {
    auto it = value.find(f.key);
    if (it == value.end()) {
      if (f.need == Need::Required) return support::err(missing_field(f.key));
      continue;
    }
    LW_TRY_VOID(f.read(f.key, *it, out));
  }
  if (record.extra) {
    Extra& extra = out.*record.extra;
    extra.clear();
    for (auto it = value.begin(); it != value.end(); ++it)
      if (!detail::named(record.fields, it.key())) extra.emplace(it.key(), Held(it.value()));
  }
  return {};
}

// A fresh record read from `value`; `start` holds the members' defaults.
template <class T>
Read<T> read_record(const Value& value, const Record<T>& record, T start = T()) {
  LW_TRY_VOID(read_into(value, record, start));
  return start;
}

// The record as an object in the table's order, then its kept unknown keys.
template <class T>
Ordered write_record(const T& in, const Record<T>& record) {
  Ordered o = Ordered::object();
  for (const Field<T>& f : record.fields) {
    Ordered v = f.write(in);
    if (f.emit == Emit::UnlessNull && v.is_null()) continue;
    o[std::string(f.key)] = std::move(v);
  }
  if (record.extra) append_extra(o, in.*record.extra);
  return o;
}

namespace detail {

template <class T>
struct Member;
template <class C, class M>
struct Member<M C::*> {
  using Owner = C;
  using Type = M;
};

template <class T, const Record<T>* Sub>
struct Codec<T, Sub> {
  static Read<void> read(std::string_view key, const Value& v, T& out) {
    LW_TRY_VOID(check_object(key, v));
    auto r = read_into(v, *Sub, out);
    if (!r) return support::err(inside(key, std::move(r).error()));
    return {};
  }
  static Ordered write(const T& t) { return write_record(t, *Sub); }
};

template <auto M, class C>
Read<void> read_member(std::string_view key, const Value& v,
                       typename Member<decltype(M)>::Owner& r) {
  return C::read(key, v, r.*M);
}

template <auto M, class C>
Ordered write_member(const typename Member<decltype(M)>::Owner& r) {
  return C::write(r.*M);
}

}  // namespace detail

// One entry of a table. `Sub` names the table of a nested record (also one
// held in a vector or an optional).
template <auto M, const auto*... Sub>
constexpr Field<typename detail::Member<decltype(M)>::Owner> field(std::string_view key,
                                                                   Need need = Need::Required,
                                                                   Emit emit = Emit::Always) {
  using C = detail::Codec<typename detail::Member<decltype(M)>::Type, Sub...>;
  return {key, need, emit, &detail::read_member<M, C>, &detail::write_member<M, C>};
}

// A field read and written by functions of its own.
template <class T>
constexpr Field<T> custom(std::string_view key, Need need, Emit emit,
                          Read<void> (*read)(std::string_view, const Value&, T&),
                          Ordered (*write)(const T&)) {
  return {key, need, emit, read, write};
}

}  // namespace lw::json
