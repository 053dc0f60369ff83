/*
 * Fills function records on demand, binds them in scopes and runs calls on function values.
 * call_func sends native functions straight to their implementation and hands the other kinds to
 * call_func_not_native, where a function with captured arguments unwraps to the one it holds and
 * goes through call_func again. func_from_value turns types and symbols into functions, and the
 * methods with and where come last, the first producing the captured-argument records that the
 * call path unwraps. Arguments left over after a native, element or plugin call turn its success
 * into an error.
 */
#include "orvel-library/foundations/func.h"

#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/foundations/symbol_modifier.h"
#include "orvel-library/introspection/selector.h"
#include "orvel-library/math/delimiters.h"
#include "orvel-library/math/tables.h"

namespace orvel::library {

// ---- Lazy fields ----

const Scope& FunctionRecord::scope() const {
  // call_once makes concurrent first readers wait for one build; later calls return the same
  // object. A record with no builder gets an empty scope, so there is still something to refer to.
  std::call_once(scope_once_, [&] { scope_ = scope_builder ? scope_builder() : new Scope(); });
  return *scope_;
}

const std::vector<ParamInfo>& FunctionRecord::params() const {
  std::call_once(params_once_, [&] {
    params_ = params_builder ? params_builder() : new std::vector<ParamInfo>();
  });
  return *params_;
}

const CastInfo& FunctionRecord::returns() const {
  // With no builder the return type is described as any value, not as nothing.
  std::call_once(returns_once_, [&] {
    returns_ = returns_builder ? returns_builder() : new CastInfo(CastInfo::any());
  });
  return *returns_;
}

void define_native(Scope& scope, std::string_view name, const FunctionRecord& record) {
  Binding b;
  // The binding refers to the record by address, so the record must outlive the scope. The
  // category is read from the scope now, so it must be set before the definition.
  b.value = Value::func_native(&record, kDetachedSpan);
  b.category = scope.category;
  scope.bindings.insert(Str(name), std::move(b));
}

void define_constant(Scope& scope, std::string_view name, Value value) {
  Binding b;
  b.value = std::move(value);
  b.category = scope.category;
  scope.bindings.insert(Str(name), std::move(b));
}

// ---- Calling ----

namespace {

// Out of line: most functions take every argument.
[[gnu::noinline]] void reject_leftovers(SourceResult<Value>& result, Args& args) {
  if (auto rejected = args.reject_unused(); !rejected) result = support::err(std::move(rejected).error());
}

// The answer is built in the caller's slot and handed on as it came: one
// named result and no other return, so that it is never copied.
SourceResult<Value> call_native(const FunctionRecord& f, EngineContext& engine,
                                CallContext& context, Args& args) {
  SourceResult<Value> result = f.implementation(engine, context, args);
  // The implementation removes the arguments it uses. Leftovers are looked at only after success,
  // so a function's own error is not replaced.
  if (!args.items.empty() && result) [[unlikely]] reject_leftovers(result, args);
  return result;
}

// The other kinds, out of line: their locals (a closure's, a captured
// list) would otherwise give every native call their frame.
[[gnu::noinline]] SourceResult<Value> call_func_not_native(const Value& func, EngineContext& engine,
                                                           CallContext& context, Args&& args);

}  // namespace

SourceResult<Value> call_func(const Value& func, EngineContext& engine, CallContext& context,
                              Args&& args) {
  FuncRef f = func.as_func();
  if (f.kind == FuncKind::Native) [[likely]] return call_native(*f.native(), engine, context, args);
  return call_func_not_native(func, engine, context, std::move(args));
}

namespace {

SourceResult<Value> call_func_not_native(const Value& func, EngineContext& engine,
                                         CallContext& context, Args&& args) {
  FuncRef f = func.as_func();
  switch (f.kind) {
    case FuncKind::Native:
      return call_native(*f.native(), engine, context, args);
    case FuncKind::Element: {
      support::expect(f.element()->construct != nullptr, "an element has a construct operation");
      // The leftover check must follow construct, which takes its arguments out of args.
      LW_TRY(Value result, f.element()->construct(engine, args));
      LW_TRY_VOID(args.reject_unused());
      return result;
    }
    case FuncKind::Closure:
      support::expect(engine.routines && engine.routines->call_closure,
                      "the engine routines can call closures");
      // args is moved into the routine, so no leftover check can follow here.
      return engine.routines->call_closure(engine, context, func, std::move(args));
    case FuncKind::Plugin: {
      support::expect(engine.routines && engine.routines->call_plugin,
                      "the engine routines can call plugins");
      LW_TRY(Value result, engine.routines->call_plugin(engine, *f.plugin(), args));
      LW_TRY_VOID(args.reject_unused());
      return result;
    }
    case FuncKind::With: {
      const WithRecord& w = *f.with();
      // The captured items first, then the call's own.
      const EcoVec<Arg>& captured = w.args.as_args();
      // For f.with(1).with(2)(3) the outer record puts 2 before 3, then the repeated call_func
      // puts 1 in front, so f receives 1, 2, 3.
      ArgItems items;
      items.reserve(captured.size() + args.items.size());
      // Captured items are copied because the record can be called again, while the call's own are
      // moved.
      for (const Arg& a : captured) items.push_back(a);
      for (Arg& a : args.items) items.push_back(std::move(a));
      // A call without a position of its own takes the span of the wrapped function.
      SpanBits span = args.span == kDetachedSpan ? w.func.as_func().span : args.span;
      return call_func(w.func, engine, context, Args(span, std::move(items)));
    }
  }
  return support::err(error_at(args.span, "unknown function kind"));
}

}  // namespace

SourceResult<Value> call_func_with_value(const Value& func, EngineContext& engine,
                                         CallContext& context, Value v) {
  // The function's span serves for both the argument list and the argument.
  SpanBits span = func.as_func().span;
  Args args(span, {});
  args.push_positional(std::move(v), span);
  return call_func(func, engine, context, std::move(args));
}

std::string symbol_resolve_text(const Value& v) {
  if (v.symbol_kind() == SymbolKind::Single) return std::string(v.symbol_text());
  if (v.symbol_kind() == SymbolKind::List) {
    // A list symbol always has a variant for the empty set.
    size_t i = symbol_best_variant(v.symbol_list(), v.symbol_list_count(), {}).value_or(0);
    return std::string(v.symbol_list()[i].value);
  }
  const SymbolRecord& rec = *v.symbol_record();
  // A record symbol may have no matching variant, which gives an empty string. The index counts
  // within the static or the owned list, whichever the record uses.
  auto i = symbol_best_variant(rec);
  if (!i) return {};
  return rec.is_static() ? std::string(rec.static_list[*i].value) : rec.owned[*i].value.str();
}

// Functions pass through; a type gives its constructor, and a symbol gives the function its
// character stands for. Another kind of value, a type without a constructor or a symbol with no
// function is an error.
HintedResult<Value> func_from_value(Value v) {
  switch (v.kind()) {
    case ValueKind::Func:
      return v;
    case ValueKind::Type: {
      const TypeRecord* t = v.as_type().record;
      const FunctionRecord* ctor = t->constructor ? t->constructor() : nullptr;
      if (!ctor)
        return support::err(
            hinted(Str("type " + std::string(t->long_name) + " does not have a constructor")));
      return Value::func_native(ctor, kDetachedSpan);
    }
    case ValueKind::Symbol: {
      std::string text = symbol_resolve_text(v);
      // The order decides ties: accents come first, then the two opening ceiling and floor
      // brackets, then the general delimiter lookup.
      if (auto mark = lookup_accent_variant(text))
        return Value::func_native(accent_function(*mark), kDetachedSpan);
      if (auto c = single_char(text)) {
        if (*c == U'\u2308') return Value::func_native(&math_ceil(), kDetachedSpan);
        if (*c == U'\u230A') return Value::func_native(&math_floor(), kDetachedSpan);
        if (const FunctionRecord* lr = delimiter_function(*c))
          return Value::func_native(lr, kDetachedSpan);
      }
      return support::err(hinted(Str("symbol " + text + " is not callable")));
    }
    default:
      return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Func), v));
  }
}

// ---- The function type's methods ----

namespace {

struct FuncWith {
  static constexpr NativeInfo info{
      .name = "with",
      .title = "With",
      .docs = "Returns a new function that has the given arguments pre-applied.",
      .qualified_name = "Func::with",
  };
  static auto params() {
    return std::tuple{Self<FuncValue>(),
                      Rest{"arguments", "The arguments to apply to the function."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Func); }
  static SourceResult<Value> call(Call&, FuncValue self, Args rest) {
    auto w = make_rc<WithRecord>();
    // The span must be read before self.v is moved from on the next line.
    SpanBits span = self.v.as_func().span;
    w->func = std::move(self.v);
    w->args = std::move(rest).into_value();
    return Value::func_with(std::move(w), span);
  }
};

struct FuncWhere {
  static constexpr NativeInfo info{
      .name = "where",
      .title = "Where",
      .docs =
          "Returns a selector that filters for elements belonging to this function whose "
          "fields have the values of the given arguments.",
      .qualified_name = "Func::where_",
  };
  static auto params() {
    return std::tuple{Self<FuncValue>(), Rest{"fields", "The fields to filter for."}};
  }
  static CastInfo returns() { return CastInfo::type(Type{&selector_type_record()}); }
  static SourceResult<Value> call(Call& call, FuncValue self, Args rest) {
    OrderedMap<Value> named = args_named_dict(rest.items);
    FuncRef f = self.v.as_func();
    if (f.kind != FuncKind::Element)
      return support::err(error_at(call.span, "`where()` can only be called on element functions"));
    std::vector<FieldFilter> filters;
    for (const auto& e : named) {
      // The name label has a fixed id whatever the element; other names are asked of the element's
      // field_id. An element without that function, or one that does not know the name, leads to
      // the error below.
      std::optional<uint8_t> id;
      if (e.key == "label")
        id = kLabelFieldId;
      else if (f.element()->field_id)
        id = f.element()->field_id(e.key);
      if (!id)
        return support::err(error_at(call.span, "element `" + std::string(f.element()->name) +
                                                    "` does not have field `" + e.key.str() + "`"));
      filters.push_back(FieldFilter{*id, e.value});
    }
    return selector_value(Selector::elem(f.element(), std::move(filters)));
  }
};

}  // namespace

const FunctionRecord& func_with_record() { return native_record<FuncWith>(); }
const FunctionRecord& func_where_record() { return native_record<FuncWhere>(); }

const Scope* function_type_scope() {
  // Built on first use, then shared by later calls; it is never freed, so the pointer stays valid.
  static const Scope* scope = [] {
    auto* s = new Scope();
    s->flag = 1;
    define_native(*s, "with", func_with_record());
    define_native(*s, "where", func_where_record());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
