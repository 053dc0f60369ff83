// The global scope and the operators: building the scope, looking up a
// global name behind four scopes, integer subtraction and substring
// containment.
#include <benchmark/benchmark.h>

#include <string>

#include "orvel-library/foundations/global_scope.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/operators.h"

using namespace orvel::library;

namespace {

// Measures scope building and lookup, and two operators on values. The math module, the scope
// stack and the operands are made ahead of the timing loops, and each result goes to DoNotOptimize
// so that the call is not dropped as dead code. Both helpers return modules with empty scopes,
// which keeps module contents out of the figures.
Value empty_html() { return new_module("html", Scope()); }
Value math_module() { return new_module("math", Scope()); }

void BM_BuildGlobalScope(benchmark::State& state) {
  Value math = math_module();
  for (auto _ : state) {
    Value global = build_global_scope(math, make_dict(), Features(), &empty_html);
    benchmark::DoNotOptimize(global);
  }
}
BENCHMARK(BM_BuildGlobalScope);

void BM_LookupGlobalBehindFourScopes(benchmark::State& state) {
  Value math = math_module();
  Library lib = make_library(build_global_scope(math, make_dict(), Features(), &empty_html), math);
  Scopes scopes;
  scopes.library = &lib;
  for (int i = 0; i < 4; ++i) {
    scope_define_value(scopes.top, "local" + std::to_string(i), Value::integer(i));
    scopes.enter();
  }
  // The loop enters a scope after each definition, the last one included, so this exit leaves the
  // empty fifth scope and makes the one holding local3 the top again.
  scopes.exit();
  for (auto _ : state) {
    auto r = lookup_variable(scopes, "heading");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_LookupGlobalBehindFourScopes);

void BM_SubIntegers(benchmark::State& state) {
  Value a = Value::integer(123456), b = Value::integer(789);
  for (auto _ : state) {
    // Marking both operands as possibly changed keeps the compiler from computing the constant
    // difference once, outside the loop.
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    auto r = sub_values(a, b);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_SubIntegers);

void BM_InKibibyteString(benchmark::State& state) {
  Value needle = Value::str("x");
  // The only match is the last of 1024 bytes, so the search has to pass all 1023 others.
  Value hay = Value::str(Str(std::string(1023, 'a') + "x"));
  for (auto _ : state) {
    auto r = in_values(needle, hay);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_InKibibyteString);

}  // namespace
