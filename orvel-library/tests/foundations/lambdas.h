// Callbacks for tests of the methods that call functions: closures whose
// body is a C++ lambda, called through the engine routines as the evaluator
// would call a closure written in a document.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "native_call.h"
#include "orvel-library/foundations/func.h"

namespace orvel::library::testing {

// A callback's span unless a test gives another.
inline constexpr SpanBits kLambdaSpan = 50;

class Lambda final : public ClosureRecord {
 public:
  explicit Lambda(std::function<SourceResult<Value>(Args&)> body) : body(std::move(body)) {}
  std::optional<std::string_view> name() const override { return std::nullopt; }
  Hash128 compute_hash() const override { return {}; }
  std::function<SourceResult<Value>(Args&)> body;
};

inline SourceResult<Value> call_lambda(EngineContext&, CallContext&, const Value& f, Args&& args) {
  return static_cast<const Lambda*>(f.as_func().closure())->body(args);
}

inline const Routines kLambdaRoutines{.call_closure = &call_lambda};

inline Value lambda(std::function<SourceResult<Value>(Args&)> body, SpanBits span = kLambdaSpan) {
  return Value::func_closure(Rc<ClosureRecord>(make_rc<Lambda>(std::move(body))), span);
}

// A callback of the positional arguments alone.
inline Value fn1(std::function<Value(const Value&)> f, SpanBits span = kLambdaSpan) {
  return lambda([f](Args& a) -> SourceResult<Value> { return f(a.items[0].value); }, span);
}
inline Value fn2(std::function<Value(const Value&, const Value&)> f,
                 SpanBits span = kLambdaSpan) {
  return lambda(
      [f](Args& a) -> SourceResult<Value> { return f(a.items[0].value, a.items[1].value); },
      span);
}

inline EngineContext lambda_engine() {
  EngineContext engine;
  engine.routines = &kLambdaRoutines;
  return engine;
}

// A method of a type's scope called on `self` (its value at span 9).
inline SourceResult<Value> call_method(const Scope* scope, std::string_view name, Value self,
                                       std::initializer_list<std::pair<const char*, Value>> more) {
  Args args = make_args(more);
  args.items.insert(0, Arg{std::nullopt, std::move(self), 9, 9});
  EngineContext engine = lambda_engine();
  return call_native(scope_function(scope, name), std::move(args), &engine);
}

// Every error of a failed call, as "message @span" joined by "; ".
inline std::string all_errors(const SourceResult<Value>& r) {
  if (r) return "no error: " + repr_string(*r);
  std::string out;
  for (const Diagnostic& d : r.error()) {
    if (!out.empty()) out += "; ";
    out += d.message.str() + " @" + std::to_string(d.span);
  }
  return out;
}

// Named apart from the one-letter helpers of other test files, which may
// share a unity batch with these.
inline Value vint(int64_t n) { return Value::integer(n); }
inline Value vstr(const char* s) { return Value::str(Str(s)); }
inline Value varr(std::initializer_list<Value> items) { return Value::array(EcoVec<Value>(items)); }
inline Value int_array(std::initializer_list<int64_t> items) {
  EcoVec<Value> out;
  for (int64_t n : items) out.push_back(Value::integer(n));
  return Value::array(std::move(out));
}

}  // namespace orvel::library::testing
