// Arguments: the positional and named arguments of one call with their
// spans, and the operations a native function takes them out with, in
// declaration order, before it rejects what is left.
#pragma once

#include <concepts>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/value.h"
#include "orvel-utils/inline_vec.h"

namespace orvel::library {

struct ValueWithSpan {
  Value value;
  SpanBits span;
};

}  // namespace orvel::library

// An argument's state is all in its bytes: a value's bits (a handle moves
// with its count), a compact string's bytes or buffer pointer, two spans.
template <>
inline constexpr bool orvel::utils::kRelocatable<orvel::library::Arg> = true;

namespace orvel::library {

// The items of one call. Most calls pass one or two (a method's receiver
// and its argument), which are kept in the list itself: building and
// dropping such a list allocates nothing.
using ArgItems = utils::InlineVec<Arg, 2>;

class Args {
 public:
  // Written out, so that `Args()` does not zero the items' room first.
  Args() noexcept {}
  Args(SpanBits span, ArgItems items) : span(span), items(std::move(items)) {}
  // The items of an arguments value, moved out when no one else holds them.
  // (A template, so that `Args(span, {})` means the empty list above.)
  template <std::same_as<EcoVec<Arg>> Shared>
  Args(SpanBits span, Shared items) : Args(from_shared(span, std::move(items))) {}
  // The arguments value's parts (its items are copied).
  static Args from_value(const Value& v) { return Args(v.args_span(), v.as_args()); }
  Value into_value() &&;
  static Args from_shared(SpanBits span, EcoVec<Arg> items);

  // Builders for calls made by the engine itself; each item is made in its
  // slot.
  void push_positional(Value v, SpanBits s = kDetachedSpan) {
    items.push_made([&] { return Arg{std::nullopt, std::move(v), s, s}; });
  }
  void push_named(Str name, Value v, SpanBits s = kDetachedSpan) {
    items.push_made([&] { return Arg{std::move(name), std::move(v), s, s}; });
  }

  // The first positional argument, removed; nothing when there is none.
  std::optional<ValueWithSpan> take_positional_value();
  // The first positional argument's value moved into `out` and its item
  // removed; false, with `out` left as it is, when there is none.
  bool take_first_positional(Value& out, SpanBits& span);

  // The first positional argument removed and cast to T.
  template <class T>
  SourceResult<std::optional<T>> take_positional() {
    Value v;
    SpanBits span = kDetachedSpan;
    if (!take_first_positional(v, span)) return std::optional<T>();
    auto cast = Cast<T>::cast(std::move(v));
    if (!cast) return support::err(hinted_error_at(span, std::move(cast).error()));
    return std::optional<T>(std::move(*cast));
  }

  // As take_positional, but absence is a missing-argument error. The
  // value is cast straight into the answer; a message is made only once a
  // take has failed.
  template <class T>
  SourceResult<T> expect(std::string_view name) {
    Value v;
    SpanBits span = kDetachedSpan;
    if (!take_first_positional(v, span)) [[unlikely]]
      return support::err(missing_argument_error(name));
    if constexpr (std::is_same_v<T, Value>) {
      return v;
    } else {
      auto cast = Cast<T>::cast(std::move(v));
      if (!cast) return support::err(hinted_error_at(span, std::move(cast).error()));
      return std::move(*cast);
    }
  }

  // Every named argument `name`, removed; the last cast wins; the first
  // failing cast ends the take.
  template <class T>
  SourceResult<std::optional<T>> take_named(std::string_view name) {
    std::optional<T> result;
    size_t i = 0;
    while (i < items.size()) {
      if (!items[i].name || items[i].name->view() != name) {
        ++i;
        continue;
      }
      Arg arg = items.remove(i);
      auto cast = Cast<T>::cast(std::move(arg.value));
      if (!cast) return support::err(hinted_error_at(arg.value_span, std::move(cast).error()));
      result = std::move(*cast);
    }
    return result;
  }

  // Every positional argument removed and cast, in order; every failing
  // cast reported.
  template <class T>
  SourceResult<std::vector<T>> take_all_positional() {
    std::vector<T> out;
    DiagList errors;
    if (items.empty()) return out;
    ArgItems kept;
    std::vector<Arg> taken;
    for (Arg& a : items) (a.name ? kept.push_back(std::move(a)) : taken.push_back(std::move(a)));
    items = std::move(kept);
    for (Arg& a : taken) {
      auto cast = Cast<T>::cast(std::move(a.value));
      if (cast) {
        out.push_back(std::move(*cast));
      } else {
        for (const Diagnostic& d : hinted_error_at(a.value_span, std::move(cast).error()))
          errors.push_back(d);
      }
    }
    if (!errors.empty()) return support::err(std::move(errors));
    return out;
  }

  // The first positional argument that T accepts by its variant, removed
  // and cast; nothing when none fits.
  template <class T>
  SourceResult<std::optional<T>> find_positional() {
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].name || !Cast<T>::accepts(items[i].value)) continue;
      Arg arg = items.remove(i);
      auto cast = Cast<T>::cast(std::move(arg.value));
      if (!cast) return support::err(hinted_error_at(arg.value_span, std::move(cast).error()));
      return std::optional<T>(std::move(*cast));
    }
    return std::optional<T>();
  }

  // Moves every item out (a parameter that absorbs the rest of the list).
  Args take_all() { return Args(span, std::move(items)); }

  // "the argument `n` is positional" when given by name, else "missing
  // argument: n" at the list's span.
  DiagList missing_argument_error(std::string_view name) const;
  // Nothing when the list is empty, else "unexpected argument" for the
  // first remaining item. The list is released either way.
  SourceResult<void> reject_unused();

  SpanBits span = kDetachedSpan;
  ArgItems items;
};

// The receiver of a method of the arguments type.
SourceResult<Args> take_self_args(Args& args);

}  // namespace orvel::library
