// Errors as values: a fallible operation returns Result<T, E>, holding either
// its value or an error record. g++ 12 has no std::expected, so this is ours.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

#include "support/expect.h"

namespace support {

// Wraps an error so a Result<T, E> can be built from it even when T and E are
// the same type.
template <class E>
struct Err {
  E error;
};

template <class E>
Err<std::decay_t<E>> err(E&& error) {
  return Err<std::decay_t<E>>{std::forward<E>(error)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  template <class U = T, class = std::enable_if_t<std::is_constructible_v<T, U&&>>>
  Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&>>>
  Result(Err<F> e) : v_(std::in_place_index<1>, std::move(e.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T* operator->() { return &checked_value(); }
  const T* operator->() const { return &const_cast<Result*>(this)->checked_value(); }
  T& operator*() & { return checked_value(); }
  const T& operator*() const& { return const_cast<Result*>(this)->checked_value(); }

  E& error() & { return checked_error(); }
  const E& error() const& { return const_cast<Result*>(this)->checked_error(); }
  E&& error() && { return std::move(checked_error()); }

  template <class U>
  T value_or(U&& fallback) const& {
    return ok() ? std::get<0>(v_) : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  T& checked_value() {
    expect(ok(), "a result holds a value before it is read");
    return std::get<0>(v_);
  }
  E& checked_error() {
    expect(!ok(), "a result holds an error before it is read");
    return std::get<1>(v_);
  }

  std::variant<T, E> v_;
};

// Result of an operation that yields nothing on success.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <class F, class = std::enable_if_t<std::is_constructible_v<E, F&&>>>
  Result(Err<F> e) : has_error_(true), error_(std::move(e.error)) {}

  bool ok() const { return !has_error_; }
  explicit operator bool() const { return ok(); }
  void value() const { expect(ok(), "a result holds a value before it is read"); }

  E& error() & { return checked_error(); }
  const E& error() const& { return const_cast<Result*>(this)->checked_error(); }
  E&& error() && { return std::move(checked_error()); }

 private:
  E& checked_error() {
    expect(has_error_, "a result holds an error before it is read");
    return error_;
  }

  bool has_error_ = false;
  E error_{};
};

}  // namespace support

// Propagates the error of a Result expression to the caller; on success the
// expression's value is bound to `decl`. Usage: LW_TRY(auto file, read(path));
#define LW_TRY_CONCAT2(a, b) a##b
#define LW_TRY_CONCAT(a, b) LW_TRY_CONCAT2(a, b)
#define LW_TRY(decl, expr) LW_TRY_IMPL(decl, expr, LW_TRY_CONCAT(lw_try_, __LINE__))
#define LW_TRY_IMPL(decl, expr, tmp)                      \
  auto tmp = (expr);                                      \
  if (!tmp.ok()) return ::support::err(std::move(tmp).error()); \
  decl = std::move(tmp).value()

// Same, for a Result<void, E> (or when the value is not needed).
#define LW_TRY_VOID(expr) LW_TRY_VOID_IMPL(expr, LW_TRY_CONCAT(lw_try_, __LINE__))
#define LW_TRY_VOID_IMPL(expr, tmp) \
  auto tmp = (expr);                \
  if (!tmp.ok()) return ::support::err(std::move(tmp).error())
