// Function values and native function records.
//
// Native functions are declared once each, as a C++ declaration: a struct
// with the record's texts, its parameter list (kind, type, name, docs and
// default in one place) and a typed body. `native_record<F>()` builds the
// static FunctionRecord from it: the call wrapper that takes the parameters
// in declaration order, casts them, rejects leftovers and only then calls
// the body, and the lazily built ParamInfo list and return description.
// See docs/architecture.md.
#pragma once

#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "orvel-library/args.h"
#include "orvel-library/cast.h"
#include "orvel-library/diag.h"
#include "orvel-library/records.h"

namespace orvel::library {

struct CallContext {};
struct Routines;
struct EngineContext;

// What a native function's body is handed besides its parameters.
struct Call {
  EngineContext& engine;
  CallContext& context;
  SpanBits span;  // the span of the call's argument list
};

// What every library function is handed.
struct EngineContext {
  const Routines* routines = nullptr;
};

// The engine routines the library reaches evaluation through.
struct Routines {
  // Binds and consumes the arguments itself.
  SourceResult<Value> (*call_closure)(EngineContext&, CallContext&, const Value& func,
                                      Args args) = nullptr;
  // A plugin function's call, from its argument list to its result bytes.
  SourceResult<Value> (*call_plugin)(EngineContext&, const PluginFuncRecord& func,
                                     Args& args) = nullptr;
};

using NativeImpl = SourceResult<Value> (*)(EngineContext&, CallContext&, Args&);

struct ParamInfo {
  CastInfo input = CastInfo::any();
  std::string_view name;
  std::string_view docs;
  std::string_view source_file;
  std::string qualified_name;          // "floor::size"; a receiver reads "self_"
  Value (*default_value)() = nullptr;  // the default of an optional parameter
  bool positional = false;
  bool named = false;
  bool variadic = false;
  bool required = false;
  bool settable = false;
};

struct FunctionRecord {
  NativeImpl implementation;
  std::string_view name;
  std::string_view title;
  std::string_view docs;
  std::span<const std::string_view> keywords;
  std::string_view source_file;
  std::string_view qualified_name;
  // Builders of the three lazy fields.
  Scope* (*scope_builder)() = nullptr;
  std::vector<ParamInfo>* (*params_builder)() = nullptr;
  CastInfo* (*returns_builder)() = nullptr;
  bool contextual = false;

  // Built once on first use, safely under concurrency.
  const Scope& scope() const;
  const std::vector<ParamInfo>& params() const;
  const CastInfo& returns() const;

  mutable std::once_flag scope_once_{};
  mutable std::once_flag params_once_{};
  mutable std::once_flag returns_once_{};
  mutable const Scope* scope_ = nullptr;
  mutable const std::vector<ParamInfo>* params_ = nullptr;
  mutable const CastInfo* returns_ = nullptr;
};

// ---- Calling ----

SourceResult<Value> call_func(const Value& func, EngineContext& engine, CallContext& context,
                              Args args);
SourceResult<Value> call_func_with_value(const Value& func, EngineContext& engine,
                                         CallContext& context, Value v);
// A function, a type (its constructor) or a callable symbol as a function.
HintedResult<Value> func_from_value(Value v);

// The text of a symbol for its applied modifiers.
std::string symbol_resolve_text(const Value& symbol);

// Casting to a function goes through func_from_value.
struct FuncValue {
  Value v;
};
template <>
struct Cast<FuncValue> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Func) || v.is(ValueKind::Type) || v.is(ValueKind::Symbol);
  }
  static HintedResult<FuncValue> cast(Value v) {
    LW_TRY(Value f, func_from_value(std::move(v)));
    return FuncValue{std::move(f)};
  }
  static CastInfo describe() { return CastInfo::of(ValueKind::Func); }
};

// ---- Declaring native functions ----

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
  LW_TRY_VOID(args.reject_unused());
  Call call{e, c, args.span};
  return F::call(call, std::move(*std::get<I>(vals))...);
}

template <class F>
SourceResult<Value> call_wrapper(EngineContext& e, CallContext& c, Args& args) {
  using Tuple = std::remove_cvref_t<decltype(F::params())>;
  static const Tuple params = F::params();
  return take_and_call<F>(e, c, args, params, std::make_index_sequence<std::tuple_size_v<Tuple>>{});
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
//   };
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

// ---- The functions of the value model ----

// The function type's methods and the arguments type's constructor and
// methods, and the scopes that bind them.
const FunctionRecord& func_with_record();
const FunctionRecord& func_where_record();
const FunctionRecord& arguments_constructor();
const Scope* function_type_scope();
const Scope* arguments_type_scope();
// The constructors named by the type records.
inline const FunctionRecord* type_type_constructor() { return &type_constructor(); }
inline const FunctionRecord* arguments_type_constructor() { return &arguments_constructor(); }

// The math delimiter functions: floor, ceil, round, abs and norm.
const FunctionRecord& math_floor();
const FunctionRecord& math_ceil();
const FunctionRecord& math_round();
const FunctionRecord& math_abs();
const FunctionRecord& math_norm();

// Wraps a body in delimiters; the left/right element of lr.h by default,
// replaceable by the math elements.
using WrapInDelimitersFn = SourceResult<Value> (*)(Value body, char32_t left, char32_t right,
                                                   std::optional<Rel> size);
void set_wrap_in_delimiters(WrapInDelimitersFn fn);

// The selector that `where` makes: an element with (field, value) filters.
class ElementSelector : public DynamicValue {
 public:
  static constexpr Hash128 kTypeId = {0x656c656d2d73656cULL, 0x6563746f72000001ULL};
  const ElementRecord* element = nullptr;
  std::vector<std::pair<uint8_t, Value>> fields;

  std::string debug() const override;
  std::string repr() const override;
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const DynamicValue& other) const override;
  const TypeRecord& type() const override;
  void hash(DynHasher& h) const override;
};

}  // namespace orvel::library
