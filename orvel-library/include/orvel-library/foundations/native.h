// The declaration form of native functions.
//
// Native functions are declared once each, as a C++ declaration: a struct
// with the record's texts, its parameter list (kind, type, name, docs and
// default in one place) and a typed body. `native_record<F>()` builds the
// static FunctionRecord from it: the call wrapper that takes the parameters
// in declaration order, casts them, rejects leftovers and only then calls
// the body, and the lazily built ParamInfo list and return description.
// See docs/architecture.md.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "orvel-library/foundations/func.h"

namespace orvel::library {

// The texts of one native function.
struct NativeInfo {
  std::string_view name;
  std::string_view title;
  std::string_view docs;
  std::string_view qualified_name;
  std::string_view source_file = "";
  std::span<const std::string_view> keywords = {};
  bool contextual = false;
};

// A positional, required parameter.
template <class T>
struct Positional {
  using Out = T;
  std::string_view name;
  std::string_view docs = "";
  SourceResult<Out> take(Args& args) const { return args.expect<T>(name); }
  void describe(ParamInfo& p) const {
    p.input = Cast<T>::describe();
    p.positional = p.required = true;
  }
};

// A named, optional parameter without a default: the body gets an optional.
template <class T>
struct Named {
  using Out = std::optional<T>;
  std::string_view name;
  std::string_view docs = "";
  SourceResult<Out> take(Args& args) const { return args.take_named<T>(name); }
  void describe(ParamInfo& p) const {
    p.input = Cast<T>::describe();
    p.named = true;
  }
};

// A named, optional parameter with a default value.
template <class T>
struct NamedOr {
  using Out = T;
  std::string_view name;
  std::string_view docs;
  Value (*default_value)();
  SourceResult<Out> take(Args& args) const {
    LW_TRY(auto given, args.take_named<T>(name));
    if (given) return std::move(*given);
    auto cast = Cast<T>::cast(default_value());
    support::expect(cast.ok(), "a parameter's default fits its type");
    return std::move(*cast);
  }
  void describe(ParamInfo& p) const {
    p.input = Cast<T>::describe();
    p.named = true;
    p.default_value = default_value;
  }
};

// A positional, variadic, required parameter: every positional argument.
template <class T>
struct Variadic {
  using Out = std::vector<T>;
  std::string_view name;
  std::string_view docs = "";
  SourceResult<Out> take(Args& args) const { return args.take_all_positional<T>(); }
  void describe(ParamInfo& p) const {
    p.input = Cast<T>::describe();
    p.positional = p.variadic = p.required = true;
  }
};

// A parameter that absorbs the rest of the list (positional and named).
struct Rest {
  using Out = Args;
  std::string_view name;
  std::string_view docs = "";
  SourceResult<Out> take(Args& args) const { return args.take_all(); }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::any();
    p.positional = p.variadic = p.required = true;
  }
};

// A parameter of a function whose body reads the argument list itself
// (F::kReadsArgs), for arguments found by position and kind, which no
// declared cast expresses: published in the parameter list as written here,
// taken by nothing.
struct Listed {
  std::string_view name;
  std::string_view docs;
  CastInfo (*input)();
  bool required = false;
  void describe(ParamInfo& p) const {
    p.input = input();
    p.positional = true;
    p.required = required;
  }
};

// The receiver of a method: positional, required, named "self".
template <class T>
struct Self : Positional<T> {
  Self() : Positional<T>{"self", ""} {}
};

namespace native_detail {

template <class P>
inline constexpr bool kIsRest = std::is_same_v<P, Rest>;

template <class F, class Tuple, size_t... I>
SourceResult<Value> take_and_call(EngineContext& e, CallContext& c, Args& args, const Tuple& params,
                                  std::index_sequence<I...>) {
  std::tuple<std::optional<typename std::tuple_element_t<I, Tuple>::Out>...> vals;
  DiagList error;
  bool failed = false;
  // Each parameter in declaration order; the first failure ends the call.
  auto take_one = [&](auto index, const auto& param) {
    if (failed) return;
    auto r = param.take(args);
    if (!r) {
      failed = true;
      error = std::move(r).error();
      return;
    }
    std::get<decltype(index)::value>(vals).emplace(std::move(*r));
  };
  (take_one(std::integral_constant<size_t, I>{}, std::get<I>(params)), ...);
  if (failed) return support::err(std::move(error));
  // A function that leaves its leftovers to call_func, which rejects them
  // only once the body has succeeded, reports its own errors first.
  if constexpr (!requires { F::kLeavesLeftovers; }) {
    LW_TRY_VOID(args.reject_unused());
  }
  Call call{e, c, args.span};
  return F::call(call, std::move(*std::get<I>(vals))...);
}

template <class F>
SourceResult<Value> call_wrapper(EngineContext& e, CallContext& c, Args& args) {
  if constexpr (requires { F::kReadsArgs; }) {
    Call call{e, c, args.span};
    LW_TRY(Value result, F::call(call, args));
    LW_TRY_VOID(args.reject_unused());
    return result;
  } else {
    using Tuple = std::remove_cvref_t<decltype(F::params())>;
    static const Tuple params = F::params();
    return take_and_call<F>(e, c, args, params,
                            std::make_index_sequence<std::tuple_size_v<Tuple>>{});
  }
}

template <class F>
std::vector<ParamInfo>* build_params() {
  auto* list = new std::vector<ParamInfo>();
  std::apply(
      [&](const auto&... param) {
        (
            [&] {
              ParamInfo p;
              param.describe(p);
              p.name = param.name;
              p.docs = param.docs;
              p.source_file = F::info.source_file;
              p.qualified_name = std::string(F::info.qualified_name) +
                                 "::" + (param.name == "self" ? "self_" : std::string(param.name));
              list->push_back(std::move(p));
            }(),
            ...);
      },
      F::params());
  return list;
}

template <class F>
CastInfo* build_returns() {
  return new CastInfo(F::returns());
}

template <class F>
Scope* build_scope() {
  if constexpr (requires { F::scope(); }) {
    return F::scope();
  } else {
    return new Scope();
  }
}

}  // namespace native_detail

// The static record of a native function declared as F:
//   struct F {
//     static constexpr NativeInfo info{...};
//     static auto params() { return std::tuple{Positional<T>{...}, ...}; }
//     static CastInfo returns();
//     static SourceResult<Value> call(Call&, Out...);
//     (optional) static Scope* scope();
//     (optional) static constexpr bool kLeavesLeftovers = true;
//   };
// With `static constexpr bool kReadsArgs = true` the body is
// `call(Call&, Args&)`: it reads the list itself, params() (of Listed
// entries) only publishes the parameters, and leftovers are rejected once
// the body has succeeded.
template <class F>
const FunctionRecord& native_record() {
  static const FunctionRecord record{
      .implementation = &native_detail::call_wrapper<F>,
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

// Binds a native function in a scope (detached spans, no capturer).
void define_native(Scope& scope, std::string_view name, const FunctionRecord& record);
// Binds a constant in a scope, the same way.
void define_constant(Scope& scope, std::string_view name, Value value);

}  // namespace orvel::library
