// The join, add and multiply operations on their hot paths: a block joining
// many short strings, integer sums, scaling a length and repeating content.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/ops.h"

using namespace orvel::library;

namespace {

// 10,000 short pieces joined into one string, as a loop's block does: the
// joined value is moved out of each result, as the evaluator takes it.
void BM_JoinShortStrings(benchmark::State& state) {
  Value piece = Value::str(Str("word "));
  for (auto _ : state) {
    Value acc;
    for (int i = 0; i < 10000; ++i) acc = join_values(std::move(acc), piece).value();
    benchmark::DoNotOptimize(acc);
  }
}
BENCHMARK(BM_JoinShortStrings)->Unit(benchmark::kMicrosecond);

void BM_AddIntegers(benchmark::State& state) {
  Value a = Value::integer(40), b = Value::integer(2);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    auto sum = add_values(Value(a), Value(b));
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_AddIntegers);

void BM_LengthTimesFloat(benchmark::State& state) {
  Value l = Value::length(Length::pt(12)), f = Value::float_(1.5);
  for (auto _ : state) {
    benchmark::DoNotOptimize(l);
    benchmark::DoNotOptimize(f);
    auto product = mul_values(Value(l), Value(f));
    benchmark::DoNotOptimize(product);
  }
}
BENCHMARK(BM_LengthTimesFloat);

void BM_RepeatContent(benchmark::State& state) {
  Value c = text_element_content(Str("x"));
  for (auto _ : state) {
    auto repeated = repeat_content(c, 1000);
    benchmark::DoNotOptimize(repeated);
  }
}
BENCHMARK(BM_RepeatContent)->Unit(benchmark::kMicrosecond);

}  // namespace
