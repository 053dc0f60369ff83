// Errors as values: a fallible operation returns Result<T, E>, holding either
// its value or an error record. g++ 12 has no std::expected, so this is ours.
#pragma once

#include <cstddef>
#include <new>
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

// A value type may lend Result a first word that no value of it ever holds
// (a niche): the error then lives in the bytes after that word, and the
// result is the value's own size with no separate index to store, test and
// destroy. The evaluator's results are mostly plain values made and tested
// in a few instructions, where the index was a large share. A type opts in
// by specializing this, right after its definition, with
//   static constexpr bool kAvailable = true;
//   static bool holds_value(const void* first_word) noexcept;
//   static void mark_error(void* first_word) noexcept;
// and may add, when its commonest values own nothing,
//   static bool needs_no_destruction(const void* first_word) noexcept;
// true only for a value whose destructor would do nothing (never for the
// error's niche), so dropping such a result is that one test.
template <class T>
struct ResultNiche {
  static constexpr bool kAvailable = false;
};

namespace result_detail {

template <class T, class E>
inline constexpr bool kUsesNiche =
    ResultNiche<T>::kAvailable && alignof(T) >= 8 && alignof(E) <= 8 &&
    sizeof(E) + 8 <= sizeof(T) && std::is_nothrow_move_constructible_v<T> &&
    std::is_nothrow_move_constructible_v<E>;

// Either a T or, behind the niche word, an E.
template <class T, class E>
class NicheSlot {
  using Niche = ResultNiche<T>;
  static constexpr std::size_t kErrorAt = 8;

 public:
  template <class... A>
  explicit NicheSlot(std::in_place_index_t<0>, A&&... a) {
    new (raw_) T(std::forward<A>(a)...);
  }
  template <class... A>
  explicit NicheSlot(std::in_place_index_t<1>, A&&... a) {
    new (raw_ + kErrorAt) E(std::forward<A>(a)...);
    Niche::mark_error(raw_);
  }
  NicheSlot(const NicheSlot& o)
    requires(std::is_copy_constructible_v<T> && std::is_copy_constructible_v<E>)
  {
    if (o.index() == 0) {
      new (raw_) T(o.template get<0>());
    } else {
      new (raw_ + kErrorAt) E(o.template get<1>());
      Niche::mark_error(raw_);
    }
  }
  NicheSlot(NicheSlot&& o) noexcept { take(std::move(o)); }
  NicheSlot& operator=(const NicheSlot& o)
    requires(std::is_copy_constructible_v<T> && std::is_copy_constructible_v<E>)
  {
    if (this != &o) {
      NicheSlot copy(o);  // made first: a throwing copy leaves this one whole
      destroy();
      take(std::move(copy));
    }
    return *this;
  }
  NicheSlot& operator=(NicheSlot&& o) noexcept {
    if (this != &o) {
      destroy();
      take(std::move(o));
    }
    return *this;
  }
  ~NicheSlot() { destroy(); }

  std::size_t index() const noexcept { return Niche::holds_value(raw_) ? 0 : 1; }
  template <std::size_t I>
  auto& get() noexcept {
    if constexpr (I == 0)
      return *std::launder(reinterpret_cast<T*>(raw_));
    else
      return *std::launder(reinterpret_cast<E*>(raw_ + kErrorAt));
  }
  template <std::size_t I>
  const auto& get() const noexcept {
    return const_cast<NicheSlot*>(this)->template get<I>();
  }

 private:
  void take(NicheSlot&& o) noexcept {
    if (o.index() == 0) {
      new (raw_) T(std::move(o.template get<0>()));
    } else {
      new (raw_ + kErrorAt) E(std::move(o.template get<1>()));
      Niche::mark_error(raw_);
    }
  }
  void destroy() noexcept {
    if constexpr (requires { Niche::needs_no_destruction(raw_); })
      if (Niche::needs_no_destruction(raw_)) return;
    if (index() == 0)
      get<0>().~T();
    else
      get<1>().~E();
  }

  alignas(T) unsigned char raw_[sizeof(T)];
};

// The general form: a variant, its index beside the larger of the two.
template <class T, class E>
class VariantSlot {
 public:
  template <std::size_t I, class... A>
  explicit VariantSlot(std::in_place_index_t<I> at, A&&... a) : v_(at, std::forward<A>(a)...) {}
  std::size_t index() const noexcept { return v_.index(); }
  template <std::size_t I>
  auto& get() noexcept {
    return *std::get_if<I>(&v_);
  }
  template <std::size_t I>
  const auto& get() const noexcept {
    return *std::get_if<I>(&v_);
  }

 private:
  std::variant<T, E> v_;
};

template <class T, class E>
using Slot = std::conditional_t<kUsesNiche<T, E>, NicheSlot<T, E>, VariantSlot<T, E>>;

}  // namespace result_detail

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
    return ok() ? v_.template get<0>() : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  T& checked_value() {
    expect(ok(), "a result holds a value before it is read");
    return v_.template get<0>();
  }
  E& checked_error() {
    expect(!ok(), "a result holds an error before it is read");
    return v_.template get<1>();
  }

  result_detail::Slot<T, E> v_;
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
