// Argument intake shared by the library's native functions: integers,
// counts, bases, byte orders, bytes and floats taken out of an Args, and the
// casts behind them. Each take removes what it takes (a named take every
// argument of its name, the last one counting) and reports a failure at the
// span of the argument's value; an absent positional argument is "not
// given" and left to the caller's missing-argument error.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/value.h"

namespace orvel::library {

// ---- Casts ----

// A string as it is, a symbol as its current text.
HintedResult<Str> cast_value_to_str(Value v);
// An integer from 0 to 4294967295: "number must be at least zero" below,
// "number too large" above.
HintedResult<uint32_t> cast_value_to_u32(const Value& v);
// An integer from 0 to 255, with the same two messages.
HintedResult<uint8_t> cast_value_to_u8(const Value& v);
// A non-negative integer as a count.
HintedResult<uint64_t> usize_from_value(const Value& v);
// A fixed message as an error without hints.
HintedMessage error_from_message(std::string_view message);

// The same casts as targets of the native declaration form. A uint64_t
// parameter is a count (usize_from_value).
template <>
struct Cast<uint32_t> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int); }
  static HintedResult<uint32_t> cast(Value v) { return cast_value_to_u32(v); }
  static CastInfo describe() { return CastInfo::of(ValueKind::Int); }
};
template <>
struct Cast<uint8_t> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int); }
  static HintedResult<uint8_t> cast(Value v) { return cast_value_to_u8(v); }
  static CastInfo describe() { return CastInfo::of(ValueKind::Int); }
};
template <>
struct Cast<uint64_t> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int); }
  static HintedResult<uint64_t> cast(Value v) { return usize_from_value(v); }
  static CastInfo describe() { return CastInfo::of(ValueKind::Int); }
};

// ---- Positional takes ----

// The first positional argument as an integer; nothing when none is left.
SourceResult<std::optional<int64_t>> take_positional_int(Args& args);
// The same, where none stands for "not given" too: the outer optional is
// whether an argument was there, the inner one whether it was an integer.
SourceResult<std::optional<std::optional<int64_t>>> take_positional_int_or_none(Args& args);
// The first positional argument as an unsigned 32-bit integer; its absence
// is the missing-argument error for `name`.
SourceResult<uint32_t> take_required_u32(Args& args, std::string_view name);
// The first positional argument as text: a string, or a symbol's text; its
// absence is the missing-argument error for `text`.
SourceResult<Str> args_expect_text(Args& args);
// The first positional argument, which must be bytes; nothing when none is
// left.
SourceResult<std::optional<Value>> args_expect_bytes(Args& args);
// The first positional argument as a float (an integer converted to the
// nearest); its absence is the missing-argument error for `name`.
SourceResult<double> args_expect_float(Args& args, std::string_view name);

// A positional, required parameter of the native declaration form whose
// value is converted as it is taken, so its failures come before leftover
// arguments are rejected; they stand at the value's span, which Convert is
// given too.
template <class T, HintedResult<T> (*Convert)(Value, SpanBits), CastInfo (*Input)()>
struct ConvertedPositional {
  using Out = T;
  std::string_view name;
  std::string_view docs;
  SourceResult<T> take(Args& args) const {
    auto taken = args.take_positional_value();
    if (!taken) return support::err(args.missing_argument_error(name));
    auto r = Convert(std::move(taken->value), taken->span);
    if (!r) return support::err(hinted_error_at(taken->span, std::move(r).error()));
    return std::move(*r);
  }
  void describe(ParamInfo& p) const {
    p.input = Input();
    p.positional = p.required = true;
  }
};

// A positional, variadic parameter whose every argument is converted before
// the call fails: all failing arguments are reported together, each at its
// value's span, in argument order (the constructors `symbol` and `version`).
template <class T, HintedResult<T> (*Convert)(Value, SpanBits), CastInfo (*Input)()>
struct ConvertedVariadic {
  using Out = std::vector<T>;
  std::string_view name;
  std::string_view docs;
  SourceResult<Out> take(Args& args) const {
    Out out;
    DiagList errors;
    while (auto taken = args.take_positional_value()) {
      auto r = Convert(std::move(taken->value), taken->span);
      if (r) {
        out.push_back(std::move(*r));
        continue;
      }
      for (const Diagnostic& d : hinted_error_at(taken->span, std::move(r).error()))
        errors.push_back(d);
    }
    if (!errors.empty()) return support::err(std::move(errors));
    return out;
  }
  void describe(ParamInfo& p) const {
    p.input = Input();
    p.positional = p.variadic = p.required = true;
  }
};

// An integer or none, positional and optional; none counts as not given
// (the end index of the slice methods).
struct IntOrNonePositional {
  using Out = std::optional<int64_t>;
  std::string_view name;
  std::string_view docs;
  SourceResult<Out> take(Args& args) const;
  void describe(ParamInfo& p) const;
};

// start + count, saturated at the ends of the 64-bit range: such an end is
// out of range like any other and is reported as the saturated index (the
// `count` of the slice methods).
int64_t saturating_end(int64_t start, int64_t count);

// ---- Named takes ----

SourceResult<std::optional<int64_t>> take_named_int(Args& args, std::string_view name);
SourceResult<std::optional<uint64_t>> args_named_usize(Args& args, std::string_view name);

template <class T>
struct Spanned {
  T value;
  SpanBits span;  // of the argument's value
};

// Every named argument `name` cast to T; the last one with its value's span.
template <class T>
SourceResult<std::optional<Spanned<T>>> take_named_spanned(Args& args, std::string_view name) {
  std::optional<Spanned<T>> result;
  size_t i = 0;
  while (i < args.items.size()) {
    if (!args.items[i].name || args.items[i].name->view() != name) {
      ++i;
      continue;
    }
    Arg arg = args.items.remove(i);
    auto cast = Cast<T>::cast(std::move(arg.value));
    if (!cast) return support::err(hinted_error_at(arg.value_span, std::move(cast).error()));
    result = Spanned<T>{std::move(*cast), arg.value_span};
  }
  return result;
}

// Every named "base", which must be an integer; the last one with its span.
SourceResult<std::optional<Spanned<int64_t>>> take_named_base(Args& args);

// The parameter "base" of the declaration form (default 10), taken with
// take_named_base so its errors can point at it.
struct BaseParam {
  using Out = std::optional<Spanned<int64_t>>;
  std::string_view name;
  std::string_view docs;
  SourceResult<Out> take(Args& args) const { return take_named_base(args); }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Int);
    p.named = true;
    p.default_value = [] { return Value::integer(10); };
  }
};

enum class Endian : uint8_t { Little, Big };
template <>
struct Cast<Endian> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<Endian> cast(Value v);
  // "big" | "little", each with its one-line documentation.
  static CastInfo describe();
};
// Every named "endian", each "big" or "little"; not given reads as little.
SourceResult<std::optional<Endian>> take_named_endian(Args& args);

}  // namespace orvel::library
