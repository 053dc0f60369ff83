// Speed of the engine foundations: the hash stream, a memo hit, string
// clones and the worker pool's overhead.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "orvel-utils/eco_string.h"
#include "orvel-utils/hash.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/parallel.h"

namespace {

using namespace orvel::utils;

// Times basic operations one at a time, with inputs prepared ahead of the loops. Hashing runs over
// a patterned buffer whose size is the benchmark's argument and reports bytes per second. The memo
// benchmark needs more: Inputs holds the strings, and its TrackTraits specialization tells the
// cache how to record a question about them and how to check the answer again.
void BM_Hash(benchmark::State& state) {
  std::vector<unsigned char> data(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 31);
  for (auto _ : state) benchmark::DoNotOptimize(hash_bytes(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Hash)->Arg(1024)->Arg(1024 * 1024);

struct Inputs {
  std::vector<std::string> values;
};

}  // namespace

// A question is an index, and its answer the hash of the string there, so a changed string shows
// as a different answer. The index must be below values.size(). A specialization cannot stand in
// the unnamed namespace, which is therefore closed here and reopened after it.
template <>
struct orvel::utils::TrackTraits<Inputs> {
  using Call = std::size_t;
  static void hash_call(Hasher& h, std::size_t i) { h.write_len(i); }
  static Hash128 answer(const Inputs& in, std::size_t i) {
    return hash128([&](Hasher& h) { h.write_str(in.values[i]); });
  }
};

namespace {

// A hit on a key whose entry asked 10 questions: the key, the lookup and
// the 10 re-asked questions.
void BM_MemoHit10Questions(benchmark::State& state) {
  static MemoCache<int, Tracked<Inputs>> cache("bench.memo");
  Inputs in;
  for (int i = 0; i < 10; ++i) in.values.push_back("value number " + std::to_string(i));
  auto call = [&] {
    Hash128 key = hash128([](Hasher& h) { h.write_str("the key"); });
    return memoized(
        cache, key,
        [](Tracked<Inputs> t) {
          for (std::size_t i = 0; i < 10; ++i) t.ask(i);
          return 42;
        },
        Tracked<Inputs>(in));
  };
  // Runs the lambda once, so that its entry and ten questions are stored before timing starts.
  call();
  for (auto _ : state) benchmark::DoNotOptimize(call());
}
BENCHMARK(BM_MemoHit10Questions);

void BM_EcoStringClone(benchmark::State& state) {
  EcoString s(state.range(0) ? std::string(64, 'x') : std::string("short"));
  for (auto _ : state) {
    EcoString copy = s;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_EcoStringClone)->Arg(0)->Arg(1);

void BM_ParallelMap40(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(parallel_map(40, [](std::size_t i) { return i * 3; }));
}
// Wall time, since the calling thread's CPU time would leave out work done on other threads.
BENCHMARK(BM_ParallelMap40)->UseRealTime();

}  // namespace
