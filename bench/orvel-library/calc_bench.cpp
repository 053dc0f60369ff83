// The calculation module through the full call wrapper: reading the
// arguments, rejecting leftovers and the body, as the evaluator calls it.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvel-library/foundations/calc.h"

using namespace orvel::library;

namespace {

void run_calls(benchmark::State& state, const FunctionRecord& f, const Args& prepared) {
  Value func = Value::func_native(&f);
  EngineContext engine;
  CallContext context;
  for (auto _ : state) {
    // The evaluator hands every call a list of its own.
    Args args = prepared;
    auto r = call_func(func, engine, context, std::move(args));
    benchmark::DoNotOptimize(r);
  }
}

void BM_CalcPowInt(benchmark::State& state) {
  Args args;
  args.push_positional(Value::integer(3));
  args.push_positional(Value::integer(13));
  run_calls(state, calc_pow(), args);
}
BENCHMARK(BM_CalcPowInt);

void BM_CalcRoundFloatDigits(benchmark::State& state) {
  Args args;
  args.push_positional(Value::float_(3.14159));
  args.push_named(Str("digits"), Value::integer(2));
  run_calls(state, calc_round(), args);
}
BENCHMARK(BM_CalcRoundFloatDigits);

void BM_CalcMinOf8Ints(benchmark::State& state) {
  Args args;
  for (int64_t v : {7, -3, 12, 5, 0, -9, 4, 8}) args.push_positional(Value::integer(v));
  run_calls(state, calc_min(), args);
}
BENCHMARK(BM_CalcMinOf8Ints);

}  // namespace
