// Processing a long math list and cutting a row into alignment columns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "orvel-library/math/ir/multiline.h"
#include "orvel-library/math/ir/process.h"

using namespace orvel::library;
using namespace orvel::library::math;

namespace {

const Styles& no_styles() {
  static const Styles empty;
  return empty;
}

MathIrEntry glyph_entry(char text, MathClass cls) {
  MathHeader header;
  header.cls = cls;
  auto g = std::make_unique<GlyphItem>();
  g->text.push_back(text);
  g->cls = cls;
  return MathIrEntry(MathIrItem(MathComponent(header, MathIrKind(std::move(g)), StyleChain(no_styles()))));
}

// a + b = c ... with a source space between every two tokens, and an
// alignment point before every relation when `aligned`.
std::vector<MathIrEntry> math_list(size_t n, bool aligned) {
  std::vector<MathIrEntry> out;
  out.reserve(n);
  static constexpr MathClass kCycle[] = {MathClass::Alphabetic, MathClass::Vary,
                                         MathClass::Alphabetic, MathClass::Relation};
  for (size_t i = 0; out.size() < n; ++i) {
    MathClass cls = kCycle[i % 4];
    if (aligned && cls == MathClass::Relation) out.push_back(MathIrEntry::align_point());
    else if (!aligned && i % 2 == 1) out.push_back(MathIrEntry(MathIrItem::space()));
    if (out.size() < n) out.push_back(glyph_entry('x', cls));
  }
  return out;
}

// Both passes consume their entries, so inputs are built a batch at a time
// with the timer paused, and the outputs and spent inputs dropped with it
// paused too: the pause's own cost (see BM_PauseOverhead) is shared by a
// whole batch, well below the pass itself. A batch holds about 8,000
// entries, so that its inputs stay in the cache as a pass's freshly
// resolved ones would.
size_t batch_size(size_t entries) { return std::max<size_t>(8, 8000 / entries); }

template <class Output, class Pass>
void run_batched(benchmark::State& state, bool aligned, Pass pass) {
  std::vector<std::vector<MathIrEntry>> inputs;
  const size_t batch = batch_size(static_cast<size_t>(state.range(0)));
  std::vector<Output> outputs;
  outputs.reserve(batch);
  size_t next = batch;
  for (auto _ : state) {
    if (next == batch) {
      state.PauseTiming();
      outputs.clear();
      inputs.clear();
      for (size_t i = 0; i < batch; ++i)
        inputs.push_back(math_list(static_cast<size_t>(state.range(0)), aligned));
      next = 0;
      state.ResumeTiming();
    }
    outputs.push_back(pass(inputs[next++]));
    benchmark::DoNotOptimize(outputs.back());
  }
}

void BM_ProcessMathRun(benchmark::State& state) {
  run_batched<ProcessedRun>(state, false, [](std::vector<MathIrEntry>& entries) {
    return process_math_run(entries, false);
  });
}
BENCHMARK(BM_ProcessMathRun)->Arg(1000);

void BM_SplitAtAlignPoints(benchmark::State& state) {
  run_batched<MathItems>(state, true, [](std::vector<MathIrEntry>& entries) {
    return split_at_align_points(entries, StyleChain(no_styles()));
  });
}
BENCHMARK(BM_SplitAtAlignPoints)->Arg(100);

// Two pauses of the timer, what each iteration once paid; a batch above
// pays one for all its iterations.
void BM_PauseOverhead(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    state.ResumeTiming();
    benchmark::ClobberMemory();
    state.PauseTiming();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PauseOverhead);

}  // namespace
