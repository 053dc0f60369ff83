// Casting: descriptions of what a target type accepts (CastInfo), their
// union, the one "expected ..., found ..." message, and the casts of the
// value model's own target types.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

class CastInfo {
 public:
  enum class Kind : uint8_t { Any, Value, Type, Union };

  static CastInfo any() { return CastInfo(Kind::Any); }
  static CastInfo value(Value v, std::string_view docs) {
    CastInfo c(Kind::Value);
    c.value_ = std::move(v);
    c.docs_ = docs;
    return c;
  }
  static CastInfo type(Type t) {
    CastInfo c(Kind::Type);
    c.type_ = t;
    return c;
  }
  static CastInfo of(ValueKind k) { return type(Type{&type_record_of(k)}); }
  static CastInfo union_of(std::vector<CastInfo> members) {
    CastInfo c(Kind::Union);
    c.members_ = std::move(members);
    return c;
  }

  Kind kind() const { return kind_; }
  const Value& value() const { return value_; }
  std::string_view docs() const { return docs_; }
  Type accepted_type() const { return type_; }
  const std::vector<CastInfo>& members() const { return members_; }

  friend bool operator==(const CastInfo& a, const CastInfo& b);
  // The "+" of descriptions.
  friend CastInfo operator+(CastInfo a, CastInfo b);
  friend CastInfo cast_info_union(CastInfo a, CastInfo b);

 private:
  explicit CastInfo(Kind k) : kind_(k) {}
  Kind kind_;
  Value value_;
  std::string_view docs_;
  Type type_;
  std::vector<CastInfo> members_;
};

CastInfo cast_info_union(CastInfo a, CastInfo b);
HintedMessage cast_mismatch_error(const CastInfo& expected, const Value& found);

// The casts of target types: accepts (by variant alone), cast, describe.
template <class T>
struct Cast;

template <>
struct Cast<Value> {
  static bool accepts(const Value&) { return true; }
  static HintedResult<Value> cast(Value v) { return v; }
  static CastInfo describe() { return CastInfo::any(); }
};

// A cast over one variant: the value's payload read by `Read`.
template <ValueKind K, class T, T (*Read)(const Value&)>
struct VariantCast {
  static bool accepts(const Value& v) { return v.is(K); }
  static HintedResult<T> cast(Value v) {
    if (!v.is(K)) return support::err(cast_mismatch_error(describe(), v));
    return Read(v);
  }
  static CastInfo describe() { return CastInfo::of(K); }
};

namespace cast_detail {
inline bool read_bool(const Value& v) { return v.as_bool(); }
inline int64_t read_int(const Value& v) { return v.as_int(); }
inline Str read_str(const Value& v) { return v.as_str(); }
inline Length read_length(const Value& v) { return v.as_length(); }
inline Type read_type(const Value& v) { return v.as_type(); }
inline Value read_self(const Value& v) { return v; }
}  // namespace cast_detail

template <>
struct Cast<bool> : VariantCast<ValueKind::Bool, bool, cast_detail::read_bool> {};
template <>
struct Cast<int64_t> : VariantCast<ValueKind::Int, int64_t, cast_detail::read_int> {};
template <>
struct Cast<Str> : VariantCast<ValueKind::Str, Str, cast_detail::read_str> {};
template <>
struct Cast<Length> : VariantCast<ValueKind::Length, Length, cast_detail::read_length> {};
template <>
struct Cast<Type> : VariantCast<ValueKind::Type, Type, cast_detail::read_type> {};

// A float accepts integers and floats.
template <>
struct Cast<double> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int) || v.is(ValueKind::Float); }
  static HintedResult<double> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Float); }
};

// A relative length accepts lengths, ratios and relative lengths.
template <>
struct Cast<Rel> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Length) || v.is(ValueKind::Ratio) || v.is(ValueKind::Relative);
  }
  static HintedResult<Rel> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Relative); }
};

// Values of one variant, kept as values: arrays, dictionaries, arguments,
// content.
template <ValueKind K>
struct ValueOf {
  Value v;
};
template <ValueKind K>
struct Cast<ValueOf<K>> {
  static bool accepts(const Value& v) { return v.is(K); }
  static HintedResult<ValueOf<K>> cast(Value v) {
    if (!v.is(K)) return support::err(cast_mismatch_error(describe(), v));
    return ValueOf<K>{std::move(v)};
  }
  static CastInfo describe() { return CastInfo::of(K); }
};
using ContentValue = ValueOf<ValueKind::Content>;
using ArrayValue = ValueOf<ValueKind::Array>;
using DictValue = ValueOf<ValueKind::Dict>;

// Content accepts none, symbols, strings and content (value_to_content
// converts the first three).
template <>
struct Cast<ContentValue> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::None) || v.is(ValueKind::Symbol) || v.is(ValueKind::Str) ||
           v.is(ValueKind::Content);
  }
  static HintedResult<ContentValue> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Content); }
};

// The constructor of the type "type".
const FunctionRecord& type_constructor();

}  // namespace orvel::library
