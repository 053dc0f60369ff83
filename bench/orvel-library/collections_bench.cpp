// Array and dictionary methods at the sizes of a long book's data: sorting,
// mapping with a native callback, ranges, dictionary insertion and lookup.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/dict.h"
#include "orvel-library/foundations/int.h"
#include "orvel-library/foundations/method_call.h"
#include "orvel-library/foundations/records.h"

using namespace orvel::library;

namespace {

constexpr int kItems = 100000;

const FunctionRecord& bound(const Scope* scope, std::string_view name) {
  return *scope->bindings.find(name)->value.as_func().native();
}

SourceResult<Value> call_with(const FunctionRecord& f, std::initializer_list<Value> positional) {
  EngineContext engine;
  CallContext context;
  Args args(kDetachedSpan, {});
  for (const Value& v : positional) args.push_positional(v);
  return call_func(Value::func_native(&f), engine, context, std::move(args));
}

Value random_ints() {
  std::mt19937_64 rng(1);
  EcoVec<Value> items;
  for (int i = 0; i < kItems; ++i) items.push_back(Value::integer(static_cast<int64_t>(rng())));
  return Value::array(std::move(items));
}

Value random_short_strings() {
  std::mt19937_64 rng(2);
  EcoVec<Value> items;
  for (int i = 0; i < kItems; ++i) {
    std::string s;
    for (int k = 0; k < 8; ++k) s += static_cast<char>('a' + rng() % 26);
    items.push_back(Value::str(Str(s)));
  }
  return Value::array(std::move(items));
}

void sort_bench(benchmark::State& state, const Value& input) {
  const FunctionRecord& sorted = bound(array_type_scope(), "sorted");
  for (auto _ : state) {
    auto r = call_with(sorted, {input});
    benchmark::DoNotOptimize(r);
  }
}

void BM_SortedInts(benchmark::State& state) { sort_bench(state, random_ints()); }
BENCHMARK(BM_SortedInts)->Unit(benchmark::kMillisecond);

void BM_SortedShortStrings(benchmark::State& state) { sort_bench(state, random_short_strings()); }
BENCHMARK(BM_SortedShortStrings)->Unit(benchmark::kMillisecond);

void BM_MapNativeCallback(benchmark::State& state) {
  const FunctionRecord& map = bound(array_type_scope(), "map");
  Value signum = Value::func_native(&bound(int_type_scope(), "signum"));
  Value input = random_ints();
  for (auto _ : state) {
    auto r = call_with(map, {input, signum});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_MapNativeCallback)->Unit(benchmark::kMillisecond);

void BM_Range(benchmark::State& state) {
  for (auto _ : state) {
    auto r = call_with(array_range(), {Value::integer(1000000)});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Range)->Unit(benchmark::kMillisecond);

std::vector<Str> keys() {
  std::vector<Str> out;
  for (int i = 0; i < kItems; ++i) out.push_back(Str("key-" + std::to_string(i)));
  return out;
}

void BM_DictInsert(benchmark::State& state) {
  std::vector<Str> names = keys();
  for (auto _ : state) {
    Value d = make_dict();
    for (const Str& k : names) dict_insert(d, k, Value::integer(1));
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_DictInsert)->Unit(benchmark::kMillisecond);

// A dictionary of kItems keys, its `at` method and a key from the middle.
struct DictAtCall {
  Value dict;
  Value at;
  Value key;
};

DictAtCall dict_at_call() {
  std::vector<Str> names = keys();
  Value d = make_dict();
  for (const Str& k : names) dict_insert(d, k, Value::integer(1));
  return {std::move(d), Value::func_native(&bound(dict_type_scope(), "at")), Value::str(names[kItems / 2])};
}

// The method call, from its argument list to its answer, as a document
// makes it: the engine and call context are the compilation's, made once;
// the receiver, a variable's value, is lent to the call and the key copied
// into a fresh list.
void BM_DictAt(benchmark::State& state) {
  auto [d, at, key] = dict_at_call();
  EngineContext engine;
  CallContext context;
  for (auto _ : state) {
    Args args;
    args.push_positional(key);
    auto r = call_method_lent(at, d, kDetachedSpan, engine, context, std::move(args));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DictAt);

// The same call with the receiver copied into the list, as a call through
// a function value (`with`, a callback) makes it.
void BM_DictAtOwnedReceiver(benchmark::State& state) {
  auto [d, at, key] = dict_at_call();
  EngineContext engine;
  CallContext context;
  for (auto _ : state) {
    Args args;
    args.items.reserve(2);
    args.push_positional(d);
    args.push_positional(key);
    auto r = call_func(at, engine, context, std::move(args));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DictAtOwnedReceiver);

// The lookup itself, as `at` and a field access make it once the key is in hand.
void BM_DictLookup(benchmark::State& state) {
  std::vector<Str> names = keys();
  Value d = make_dict();
  for (const Str& k : names) dict_insert(d, k, Value::integer(1));
  Str key = names[kItems / 2];
  for (auto _ : state) {
    benchmark::DoNotOptimize(key);
    const Value* found = d.as_dict()->map.find(key.view());
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_DictLookup);

}  // namespace
