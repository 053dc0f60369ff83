// Taking a native function's parameters by marking, not removing.
//
// The call wrapper of native.h takes each parameter out of the argument
// list: every removal shifts the items after it down. `native_record_by_cursor<F>()`
// builds the same record with a wrapper that reads the list through an
// ArgCursor instead: what it takes is marked and moved out, and no item is
// shifted. The takes are the list's own (the same items in the
// same order, the same errors, leftovers rejected only after every
// parameter was taken), so a function changes wrapper without changing
// behaviour. Parameter kinds: the declaration form's Positional, Named,
// NamedOr, Variadic and Self, and any kind whose `take` accepts the cursor
// (a template over the list type). A list of more than kMaxItems items is
// taken the usual way.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/native.h"

namespace orvel::library {

// "the argument `name` is positional", with its hint, at the named item.
DiagList positional_given_by_name_error(const Arg& named, std::string_view name);
// "unexpected argument" (with ": name" for a named one) at the item.
DiagList unexpected_argument_error(const Arg& item);

class ArgCursor {
 public:
  static constexpr size_t kMaxItems = 64;
  explicit ArgCursor(Args& args) : args_(args), n_(args.items.size()) {
    support::expect(n_ <= kMaxItems, "an argument list the cursor can mark");
    // The names read once: every named parameter looks through them all.
    for (size_t i = 0; i < n_; ++i) {
      if (!item(i).name) continue;
      named_ |= uint64_t{1} << i;
      std::string_view name = item(i).name->view();
      names_[i] = {name.data(), name.size()};
    }
  }

  // The items of the list, taken or not.
  size_t size() const { return n_; }

  std::optional<ValueWithSpan> take_positional_value() {
    uint64_t left = ~named_ & ~taken_ & all();
    if (left == 0) return std::nullopt;
    size_t i = static_cast<size_t>(__builtin_ctzll(left));
    return ValueWithSpan{take(i), item(i).value_span};
  }

  template <class T>
  SourceResult<T> expect(std::string_view name) {
    auto taken = take_positional_value();
    if (!taken) return support::err(missing_argument_error(name));
    auto cast = Cast<T>::cast(std::move(taken->value));
    if (!cast) return support::err(hinted_error_at(taken->span, std::move(cast).error()));
    return std::move(*cast);
  }

  // Every untaken item named `name`, in order, cast to T; the last cast
  // wins, the first failing one ends the take.
  template <class T>
  SourceResult<std::optional<Spanned<T>>> take_named_spanned(std::string_view name) {
    std::optional<Spanned<T>> result;
    for (uint64_t left = named_ & ~taken_; left != 0; left &= left - 1) {
      size_t i = static_cast<size_t>(__builtin_ctzll(left));
      if (!names_[i].is(name)) continue;
      SpanBits span = item(i).value_span;
      auto cast = Cast<T>::cast(take(i));
      if (!cast) return support::err(hinted_error_at(span, std::move(cast).error()));
      result = Spanned<T>{std::move(*cast), span};
    }
    return result;
  }

  // take_named's work with the cast value written straight into `out`
  // (left as it is when no item has the name); false, with the message in
  // `error`, when a cast fails.
  template <class T>
  bool take_named_into(std::string_view name, std::optional<T>& out, DiagList& error) {
    for (uint64_t left = named_ & ~taken_; left != 0; left &= left - 1) {
      size_t i = static_cast<size_t>(__builtin_ctzll(left));
      if (!names_[i].is(name)) continue;
      auto cast = Cast<T>::cast(take(i));
      if (!cast) {
        error = hinted_error_at(item(i).value_span, std::move(cast).error());
        return false;
      }
      out = std::move(*cast);
    }
    return true;
  }

  template <class T>
  SourceResult<std::optional<T>> take_named(std::string_view name) {
    LW_TRY(auto spanned, take_named_spanned<T>(name));
    if (!spanned) return std::optional<T>();
    return std::optional<T>(std::move(spanned->value));
  }

  // Every untaken positional item cast to T, in order; every failing cast
  // reported.
  template <class T>
  SourceResult<std::vector<T>> take_all_positional() {
    std::vector<T> out;
    DiagList errors;
    for (size_t i = 0; i < n_; ++i) {
      if (taken(i) || item(i).name) continue;
      auto cast = Cast<T>::cast(take(i));
      if (cast) {
        out.push_back(std::move(*cast));
      } else {
        for (const Diagnostic& d : hinted_error_at(item(i).value_span, std::move(cast).error()))
          errors.push_back(d);
      }
    }
    if (!errors.empty()) return support::err(std::move(errors));
    return out;
  }

  // "the argument `name` is positional" at an untaken item of that name,
  // else "missing argument: name" at the list's span.
  DiagList missing_argument_error(std::string_view name) const {
    for (size_t i = 0; i < n_; ++i)
      if (!taken(i) && item(i).name && item(i).name->view() == name)
        return positional_given_by_name_error(item(i), name);
    return error_at(args_.span, "missing argument: " + std::string(name));
  }

  // "unexpected argument" for the first untaken item, if any; the list is
  // released either way.
  SourceResult<void> reject_unused() {
    ArgItems rest = std::move(args_.items);
    for (size_t i = 0; i < n_; ++i)
      if (!taken(i)) return support::err(unexpected_argument_error(rest[i]));
    return {};
  }

  // Leaves in the list exactly the untaken items, in order.
  void leave_untaken() {
    if (taken_ == 0) return;
    ArgItems kept;
    for (size_t i = 0; i < n_; ++i)
      if (!taken(i)) kept.push_back(std::move(args_.items[i]));
    args_.items = std::move(kept);
  }

 private:
  bool taken(size_t i) const { return (taken_ >> i) & 1; }
  uint64_t all() const { return n_ == kMaxItems ? ~uint64_t{0} : (uint64_t{1} << n_) - 1; }
  const Arg& item(size_t i) const { return args_.items[i]; }
  Value take(size_t i) {
    taken_ |= uint64_t{1} << i;
    return std::move(args_.items[i].value);
  }

  Args& args_;
  size_t n_;
  uint64_t taken_ = 0;
  // The names of the named items (left unset for the others, so that a
  // cursor costs nothing for items it never looks at).
  struct NameRef {
    const char* data;
    size_t size;
    // Parameter names are short and often of one length (`year`, `hour`):
    // compared here byte by byte, they mostly differ at the first.
    bool is(std::string_view name) const {
      if (size != name.size()) return false;
      if (size > 16) return std::memcmp(data, name.data(), size) == 0;
      for (size_t k = 0; k < size; ++k)
        if (data[k] != name[k]) return false;
      return true;
    }
  };
  uint64_t named_ = 0;  // the items that carry a name
  NameRef names_[kMaxItems];
};

namespace native_detail {

// The declaration form's kinds, taken from the cursor as their `take`
// takes them from the list.
template <class T>
SourceResult<T> take_by_cursor(const Positional<T>& p, ArgCursor& c) {
  return c.expect<T>(p.name);
}
template <class T>
SourceResult<std::optional<T>> take_by_cursor(const Named<T>& p, ArgCursor& c) {
  return c.take_named<T>(p.name);
}
template <class T>
SourceResult<T> take_by_cursor(const NamedOr<T>& p, ArgCursor& c) {
  LW_TRY(auto given, c.take_named<T>(p.name));
  if (given) return std::move(*given);
  auto cast = Cast<T>::cast(p.default_value());
  support::expect(cast.ok(), "a parameter's default fits its type");
  return std::move(*cast);
}
template <class T>
SourceResult<std::vector<T>> take_by_cursor(const Variadic<T>&, ArgCursor& c) {
  return c.take_all_positional<T>();
}
template <class P>
  requires requires(const P& p, ArgCursor& c) { p.take(c); }
auto take_by_cursor(const P& p, ArgCursor& c) {
  return p.take(c);
}

template <class P>
inline constexpr bool kIsNamed = false;
template <class T>
inline constexpr bool kIsNamed<Named<T>> = true;

template <class F, class Tuple, size_t... I>
SourceResult<Value> take_by_cursor_and_call(EngineContext& e, CallContext& c, Args& args,
                                            const Tuple& params, std::index_sequence<I...>) {
  std::tuple<std::optional<typename std::tuple_element_t<I, Tuple>::Out>...> vals;
  DiagList error;
  bool failed = false;
  ArgCursor cursor(args);
  // Each parameter in declaration order; the first failure ends the call.
  auto take_one = [&](auto index, const auto& param) {
    if (failed) return;
    using P = std::remove_cvref_t<decltype(param)>;
    if constexpr (kIsNamed<P>) {
      // Written in place: a result wrapped and unwrapped per parameter
      // cost more than the take itself.
      auto& slot = std::get<decltype(index)::value>(vals).emplace();
      if (!cursor.take_named_into(param.name, slot, error)) failed = true;
      return;
    }
    auto r = take_by_cursor(param, cursor);
    if (!r) {
      failed = true;
      error = std::move(r).error();
      return;
    }
    std::get<decltype(index)::value>(vals).emplace(std::move(*r));
  };
  (take_one(std::integral_constant<size_t, I>{}, std::get<I>(params)), ...);
  if (failed) return support::err(std::move(error));
  if constexpr (requires { F::kLeavesLeftovers; }) {
    cursor.leave_untaken();
  } else {
    LW_TRY_VOID(cursor.reject_unused());
  }
  Call call{e, c, args.span};
  return F::call(call, std::move(*std::get<I>(vals))...);
}

template <class F>
SourceResult<Value> cursor_call_wrapper(EngineContext& e, CallContext& c, Args& args) {
  if (args.items.size() > ArgCursor::kMaxItems) return call_wrapper<F>(e, c, args);
  using Tuple = std::remove_cvref_t<decltype(F::params())>;
  static const Tuple params = F::params();
  return take_by_cursor_and_call<F>(e, c, args, params,
                                    std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

}  // namespace native_detail

namespace native_detail {
// A function answering its commonest call itself: `F::direct` is handed
// every list first and gives the others to the cursor's wrapper.
template <class F>
constexpr NativeImpl cursor_implementation() {
  if constexpr (requires { &F::direct; }) {
    return &F::direct;
  } else {
    return &cursor_call_wrapper<F>;
  }
}
}  // namespace native_detail

// native_record<F>() with the cursor's call wrapper.
template <class F>
const FunctionRecord& native_record_by_cursor() {
  static const FunctionRecord record{
      .implementation = native_detail::cursor_implementation<F>(),
      .name = F::info.name,
      .title = F::info.title,
      .docs = F::info.docs,
      .keywords = F::info.keywords,
      .source_file = F::info.source_file,
      .qualified_name = F::info.qualified_name,
      .scope_builder = &native_detail::build_scope<F>,
      .params_builder = &native_detail::build_params<F>,
      .returns_builder = &native_detail::build_returns<F>,
      .contextual = F::info.contextual,
  };
  return record;
}

}  // namespace orvel::library
