// Clone and release of each variant kind, and repr of a large nested array.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/repr.h"

using namespace orvel::library;

namespace {

// Times copying and releasing a Value of seven kinds, printing a nested array, and a native call
// through call_func. One case number picks both the value from sample and its label from kNames,
// so the switch, the names and the registered range have to change together. Inputs are made
// before the timed loops, except the argument list of the native call, which each call uses up.
Value sample(int which) {
  switch (which) {
    case 0:
      return Value::integer(42);
    case 1:
      return Value::length(Length::pt(12));
    case 2:
      return Value::str("short");
    case 3:
      return Value::str("a text long enough to live in a shared buffer");
    case 4:
      return make_array({Value::integer(1), Value::integer(2)});
    case 5:
      return make_dict();
    default:
      return Value::module(Str("module"), make_rc<ModuleRecord>());
  }
}

const char* const kNames[] = {"int", "length", "short-str", "long-str", "array", "dict", "module"};

void BM_CloneRelease(benchmark::State& state) {
  Value v = sample(static_cast<int>(state.range(0)));
  state.SetLabel(kNames[state.range(0)]);
  for (auto _ : state) {
    // The copy dies at the end of the iteration, so one pass times clone and release together,
    // while v keeps the original alive throughout.
    Value copy = v;
    benchmark::DoNotOptimize(copy);
  }
}
// DenseRange includes both ends: seven runs, with 6 reaching the default case of sample and the
// last name.
BENCHMARK(BM_CloneRelease)->DenseRange(0, 6);

void BM_ReprNestedArray(benchmark::State& state) {
  // 100 arrays of 100 integers: 10,000 items.
  std::vector<Value> outer;
  for (int i = 0; i < 100; ++i) {
    std::vector<Value> inner;
    // Row 3 holds 300 to 399, and the whole array 0 to 9,999.
    for (int j = 0; j < 100; ++j) inner.push_back(Value::integer(i * 100 + j));
    outer.push_back(make_array(std::move(inner)));
  }
  Value v = make_array(std::move(outer));
  for (auto _ : state) benchmark::DoNotOptimize(repr_value(v));
}
BENCHMARK(BM_ReprNestedArray);

}  // namespace

namespace {

// A native call with three arguments through call_func, from the argument
// list to the result: `args.at(1, default: none)`.
void BM_CallNativeThreeArgs(benchmark::State& state) {
  const Scope& scope = *arguments_type_scope();
  Value at = scope.bindings.find("at")->value;
  EcoVec<Arg> items;
  items.push_back(Arg{std::nullopt, Value::integer(10), 1, 1});
  items.push_back(Arg{std::nullopt, Value::integer(20), 1, 1});
  Value receiver = Value::args(items, 1);
  EngineContext engine;
  CallContext context;
  for (auto _ : state) {
    Args args(2, ArgItems());
    args.items.reserve(3);
    // The receiver goes in as the first positional argument, ahead of the index 1.
    args.push_positional(receiver, 3);
    args.push_positional(Value::integer(1), 4);
    args.push_named("default", Value::none(), 5);
    // The list is moved into the call, so it is rebuilt in each iteration and its building is part
    // of the time.
    auto r = call_func(at, engine, context, std::move(args));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_CallNativeThreeArgs);

}  // namespace
