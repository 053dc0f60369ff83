// Calling native functions directly in tests: argument lists with known
// spans and a one-line outcome text.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <utility>

#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/repr.h"

namespace orvel::library::testing {

// The call's argument list stands at 100; argument i's value at 10 + i and
// the whole argument at 20 + i.
inline constexpr SpanBits kCallSpan = 100;

inline Args make_args(std::span<const std::pair<const char*, Value>> items) {
  Args a(kCallSpan, {});
  SpanBits i = 0;
  for (const auto& [name, v] : items) {
    a.items.push_back(Arg{name ? std::optional<Str>(Str(name)) : std::nullopt, v, 10 + i, 20 + i});
    ++i;
  }
  return a;
}
inline Args make_args(std::initializer_list<std::pair<const char*, Value>> items) {
  return make_args(std::span<const std::pair<const char*, Value>>(items.begin(), items.size()));
}

// The value's code representation, or "error: <message> @<span>" with
// " | <hint>" per hint.
inline std::string outcome(const SourceResult<Value>& r) {
  if (r) return repr_string(*r);
  const Diagnostic& d = r.error()[0];
  std::string out = "error: " + d.message.str() + " @" + std::to_string(d.span);
  for (const auto& h : d.hints) out += " | " + h.text.str();
  return out;
}

inline SourceResult<Value> call_native(const FunctionRecord& f, Args args,
                                       EngineContext* engine = nullptr) {
  EngineContext local;
  CallContext context;
  return call_func(Value::func_native(&f), engine ? *engine : local, context, std::move(args));
}

inline std::string run(const FunctionRecord& f,
                       std::initializer_list<std::pair<const char*, Value>> items) {
  return outcome(call_native(f, make_args(items)));
}

}  // namespace orvel::library::testing

namespace orvel::library::testing {

// The function bound as `name` in a type's scope.
inline const FunctionRecord& scope_function(const Scope* scope, std::string_view name) {
  const Binding* b = scope->bindings.find(name);
  support::expect(b && b->value.is(ValueKind::Func), "the scope binds the function");
  return *b->value.as_func().native();
}

// The bytes as "b(1, 2, 3)", or the outcome text of a failure.
inline std::string byte_list(const SourceResult<Value>& r) {
  if (!r || !r->is(ValueKind::Bytes)) return outcome(r);
  std::string out = "b(";
  for (uint8_t b : r->as_bytes()->bytes()) {
    if (out.size() > 2) out += ", ";
    out += std::to_string(b);
  }
  return out + ")";
}

}  // namespace orvel::library::testing

namespace orvel::library::testing {

inline std::string mismatch_text(const CastInfo& info, const Value& v) {
  return cast_mismatch_error(info, v)[0].str();
}

}  // namespace orvel::library::testing
