// The whole road of a novel's interior, from the book's data to the tagged
// PDF bytes: the generated novel with the default settings (KDP 6 × 9, EB
// Garamond, drop capitals). Cold runs empty the engine's caches first;
// re-layouts keep them, as the app does between two layouts of an open book.
#include <benchmark/benchmark.h>

#include <string>

#include "generated_novel.h"
#include "lw-layout/build_book.h"
#include "lw-layout/pdf_bytes.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/parallel.h"

namespace {

namespace layout = lw::layout;
using lw::bench::novel;

const layout::BookInput& book(bool edited = false) {
  static const layout::BookInput plain = novel(false);
  static const layout::BookInput changed = novel(true);
  return edited ? changed : plain;
}

void report(benchmark::State& state, const layout::LaidOutBook& laid_out) {
  state.counters["pages"] = laid_out.summary.pages;
  state.counters["passes"] = laid_out.summary.passes;
  state.counters["workers"] = static_cast<double>(orvel::utils::worker_count());
}

layout::LaidOutBook lay_out(const layout::BookInput& input) {
  auto laid_out = layout::build_book(input, layout::default_settings());
  if (!laid_out) std::abort();
  return std::move(laid_out).value();
}

void BM_book_cold_to_pdf(benchmark::State& state) {
  layout::LaidOutBook last;
  for (auto _ : state) {
    state.PauseTiming();
    orvel::utils::memo_evict(0);
    state.ResumeTiming();
    last = lay_out(book());
    benchmark::DoNotOptimize(layout::export_pdf_bytes(last.document));
  }
  report(state, last);
}
BENCHMARK(BM_book_cold_to_pdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_book_relayout_unchanged(benchmark::State& state) {
  layout::LaidOutBook last = lay_out(book());
  for (auto _ : state) last = lay_out(book());
  report(state, last);
}
BENCHMARK(BM_book_relayout_unchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration lays out the other version of one paragraph.
void BM_book_relayout_after_one_paragraph_edit(benchmark::State& state) {
  layout::LaidOutBook last = lay_out(book());
  bool edited = false;
  for (auto _ : state) {
    edited = !edited;
    last = lay_out(book(edited));
  }
  report(state, last);
}
BENCHMARK(BM_book_relayout_after_one_paragraph_edit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_book_pdf_bytes(benchmark::State& state) {
  const layout::LaidOutBook laid_out = lay_out(book());
  for (auto _ : state) benchmark::DoNotOptimize(layout::export_pdf_bytes(laid_out.document));
  report(state, laid_out);
}
BENCHMARK(BM_book_pdf_bytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
