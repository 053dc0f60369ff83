// Processing a long math list and cutting a row into alignment columns.
// Each iteration builds its entries untimed, since both passes consume them.
#include <benchmark/benchmark.h>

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

void BM_ProcessMathRun(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<MathIrEntry> entries = math_list(static_cast<size_t>(state.range(0)), false);
    state.ResumeTiming();
    ProcessedRun run = process_math_run(entries, false);
    benchmark::DoNotOptimize(run.items.size());
    state.PauseTiming();
    {
      ProcessedRun dropped = std::move(run);
      std::vector<MathIrEntry> gone = std::move(entries);
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ProcessMathRun)->Arg(1000);

void BM_SplitAtAlignPoints(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<MathIrEntry> entries = math_list(static_cast<size_t>(state.range(0)), true);
    state.ResumeTiming();
    MathItems columns = split_at_align_points(entries, StyleChain(no_styles()));
    benchmark::DoNotOptimize(columns.size());
    state.PauseTiming();
    {
      MathItems dropped = std::move(columns);
      std::vector<MathIrEntry> gone = std::move(entries);
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SplitAtAlignPoints)->Arg(100);

// The untimed set-up's own cost: the two pauses of each iteration alone,
// to be taken off the figures above.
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
