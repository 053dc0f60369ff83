// Function values: the records of native functions, the engine context a
// call is handed, calling a function value and casting to one. Natives are
// declared in the form of foundations/native.h.
#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/records.h"

namespace orvel::utils {
template <class T>
class Tracked;
template <class S>
class TrackedMut;
}  // namespace orvel::utils

namespace orvel::library {

// Where a library function is called from: the location of the located
// content it runs in, and the styles in force, each when known
// (introspection/call_context.h asks them).
struct CallContext {
  std::optional<Location> location;
  std::optional<StyleChain> styles;
};
struct Routines;
struct EngineContext;
class World;
class Frame;
class SplitLocator;
struct Locator;
struct LayoutRegion;
struct ContentStylePair;
class RealizationArena;
enum class RealizationKind : uint8_t;
class DiagnosticSink;
class Introspector;
struct NestingRoute;

// What a native function's body is handed besides its parameters.
struct Call {
  EngineContext& engine;
  CallContext& context;
  SpanBits span;  // the span of the call's argument list
};

// What every library function is handed. The world, the introspector, the
// sink and the nesting route are the tracked handles of the running
// compilation (world.h, introspection/introspector.h, diagnostic_sink.h,
// introspection/nesting_route.h); a call made outside one has none of them
// and asks the empty introspector (introspection/engine_introspector.h).
struct EngineContext {
  const Routines* routines = nullptr;
  const utils::Tracked<World>* world = nullptr;
  const utils::Tracked<Introspector>* introspector = nullptr;
  // The span whose values an editor asked to see, if any.
  std::optional<SpanBits> traced;
  const utils::TrackedMut<DiagnosticSink>* sink = nullptr;
  const utils::Tracked<NestingRoute>* route = nullptr;
};

// The engine routines the library reaches evaluation through.
struct Routines {
  // Binds and consumes the arguments itself.
  SourceResult<Value> (*call_closure)(EngineContext&, CallContext&, const Value& func,
                                      Args&& args) = nullptr;
  // A plugin function's call, from its argument list to its result bytes.
  SourceResult<Value> (*call_plugin)(EngineContext&, const PluginFuncRecord& func,
                                     Args& args) = nullptr;
  // Evaluates `text` in a mode (0 markup, 1 math, 2 code) with every node at
  // `span`, reading the bindings of `scope`; the engine's route is the
  // caller's, so nested evaluations count towards its depth.
  SourceResult<Value> (*eval_string)(EngineContext&, CallContext&, std::string_view text,
                                     SpanBits span, uint8_t mode, const Scope& scope) = nullptr;
  // Realizes `content` under `styles` for one kind into (content, styles)
  // pairs that live in `arena`; `payload` is the kind's out-parameter (the
  // document info of a document, the fragment kind of a fragment, else
  // null). The types are in foundations/realization.h.
  SourceResult<std::vector<ContentStylePair>> (*realize)(RealizationKind kind, void* payload,
                                                         EngineContext&, SplitLocator&,
                                                         RealizationArena&, const ContentValue&,
                                                         StyleChain) = nullptr;
  // Lays `content` out into exactly one frame in `region`.
  SourceResult<Frame> (*layout_frame)(EngineContext&, const ContentValue& content,
                                      const Locator& locator, StyleChain styles,
                                      const LayoutRegion& region) = nullptr;
  // The HTML model, which sits above the library. A new `html` module value
  // on each call.
  Value (*html_module)() = nullptr;
  // Nothing unless `content` is an HTML element with a MathML tag; then its
  // body (its own, else the chain's, else none).
  std::optional<std::optional<ContentValue>> (*html_tag_check)(const Value& content,
                                                               const StyleChain& styles) = nullptr;
  // `body` inside a span whose CSS "color" is `color`, at the body's span.
  Value (*html_span_color)(Value body, const Color& color) = nullptr;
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

// The list is taken by reference: it keeps its first items in its own
// body, so every move of it copies them.
SourceResult<Value> call_func(const Value& func, EngineContext& engine, CallContext& context,
                              Args&& args);
// Calls with a copy of `args`.
inline SourceResult<Value> call_func(const Value& func, EngineContext& engine,
                                     CallContext& context, const Args& args) {
  return call_func(func, engine, context, Args(args));
}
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

}  // namespace orvel::library
