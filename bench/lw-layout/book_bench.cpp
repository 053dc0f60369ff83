// The whole road of a novel's interior, from the book's data to the tagged
// PDF bytes: the generated novel with the default settings (KDP 6 × 9, EB
// Garamond, drop capitals). Cold runs empty the engine's caches first;
// re-layouts keep them, as the app does between two layouts of an open book.
//
// Each layout case prints, beside the worker count, pages and passes, the
// milliseconds of each phase per iteration: the book's data and its JSON text
// ("data_ms"), each pass's compile ("pass1_ms", "pass2_ms"), the checks and
// the request to age the engine's caches that ends the run ("checks_ms";
// the ageing itself runs in the background) and, for the cold road, the PDF
// bytes ("pdf_ms"); "layouts" is the most layout attempts one pass's compile
// took to converge.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "generated_novel.h"
#include "lw-layout/book_world.h"
#include "lw-layout/build_book.h"
#include "lw-layout/pdf_bytes.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/memo_ageing.h"
#include "orvel-utils/parallel.h"
#include "orvel/compile.h"

namespace {

namespace layout = lw::layout;
using lw::bench::novel;
using lw::json::Value;

const layout::BookInput& book() {
  static const layout::BookInput plain = novel(0);
  return plain;
}

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Milliseconds summed over the iterations of a case.
struct Phases {
  double data = 0, pass1 = 0, pass2 = 0, checks = 0, pdf = 0;
  size_t layouts = 0;
};

// The whole run with the phases timed. The compiler is the run's own (the
// interior template on the book world over the run's book text), so the
// run's work is the same and only the clock readings are added.
layout::LaidOutBook lay_out(const layout::BookInput& input, Phases& phases) {
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  int compiles = 0;
  layout::BookPassCompiler compiler = [&](const layout::SharedBytes& book_text, const Value& spec) {
    const Clock::time_point now = Clock::now();
    if (compiles == 0) phases.data += ms_between(start, now);
    // compile_with_world's own steps, with the compile's attempts kept.
    const layout::BookWorld world(layout::TemplateKind::Interior, book_text,
                                  layout::shared_text(lw::json::write_compact(spec)),
                                  layout::PictureMap{});  // the novel has none
    orvel::CompileOutcome outcome = orvel::compile_document(world);
    if (!outcome.output.ok()) std::abort();
    layout::CompileResult document = std::move(*outcome.output);
    last = Clock::now();
    phases.layouts = std::max(phases.layouts, outcome.layouts);
    (++compiles == 1 ? phases.pass1 : phases.pass2) += ms_between(now, last);
    return document;
  };
  auto laid_out = layout::build_book(input, layout::default_settings(), nullptr, compiler);
  if (!laid_out) std::abort();
  phases.checks += ms_between(last, Clock::now());
  return std::move(laid_out).value();
}

void report(benchmark::State& state, const layout::LaidOutBook& laid_out, const Phases& phases) {
  state.counters["pages"] = laid_out.summary.pages;
  state.counters["passes"] = laid_out.summary.passes;
  state.counters["workers"] = static_cast<double>(orvel::utils::worker_count());
  state.counters["layouts"] = static_cast<double>(phases.layouts);
  const auto per_iteration = benchmark::Counter::kAvgIterations;
  state.counters["data_ms"] = benchmark::Counter(phases.data, per_iteration);
  state.counters["pass1_ms"] = benchmark::Counter(phases.pass1, per_iteration);
  state.counters["pass2_ms"] = benchmark::Counter(phases.pass2, per_iteration);
  state.counters["checks_ms"] = benchmark::Counter(phases.checks, per_iteration);
  if (phases.pdf > 0) state.counters["pdf_ms"] = benchmark::Counter(phases.pdf, per_iteration);
}

// With BOOK_BENCH_PDF_DIR set, each layout case writes the PDF of its last
// layout there as NAME.pdf, so two builds' output can be compared byte for
// byte.
void keep_pdf(const char* name, const layout::LaidOutBook& laid_out) {
  const char* dir = std::getenv("BOOK_BENCH_PDF_DIR");
  if (!dir) return;
  auto bytes = layout::export_pdf_bytes(laid_out.document);
  if (!bytes) std::abort();
  std::ofstream(std::string(dir) + "/" + name + ".pdf", std::ios::binary) << *bytes;
}

layout::LaidOutBook lay_out(const layout::BookInput& input) {
  Phases untimed;
  return lay_out(input, untimed);
}

// Each case frees the last run's book untimed, before its next run: that
// is the caller's work after build_book, not the layout's.
void drop(layout::LaidOutBook& last) { last = layout::LaidOutBook{}; }

void BM_book_cold_to_pdf(benchmark::State& state) {
  layout::LaidOutBook last;
  Phases phases;
  for (auto _ : state) {
    state.PauseTiming();
    drop(last);
    orvel::utils::memo_evict(0);
    state.ResumeTiming();
    last = lay_out(book(), phases);
    const Clock::time_point pdf_start = Clock::now();
    benchmark::DoNotOptimize(layout::export_pdf_bytes(last.document));
    phases.pdf += ms_between(pdf_start, Clock::now());
  }
  keep_pdf("cold", last);
  report(state, last, phases);
}
BENCHMARK(BM_book_cold_to_pdf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_book_relayout_unchanged(benchmark::State& state) {
  layout::LaidOutBook last = lay_out(book());
  Phases phases;
  for (auto _ : state) {
    state.PauseTiming();
    drop(last);
    state.ResumeTiming();
    last = lay_out(book(), phases);
  }
  keep_pdf("unchanged", last);
  report(state, last, phases);
}
BENCHMARK(BM_book_relayout_unchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration lays out a version of one paragraph no earlier run has
// seen, as typing does; a version seen before would find its own entries.
void BM_book_relayout_after_one_paragraph_edit(benchmark::State& state) {
  layout::LaidOutBook last = lay_out(book());
  Phases phases;
  // Kept across the benchmark's runs and repetitions, which would otherwise
  // make the same edits again and find them cached.
  static int edit = 0;
  std::optional<layout::BookInput> edited;
  for (auto _ : state) {
    state.PauseTiming();
    // The author's next edit comes after the last run's ageing, which runs
    // in the background; timed, it would land at the start of this run.
    orvel::utils::memo_wait_for_ageing();
    // The last edit's book goes here too: freeing the benchmark's own copy
    // of a whole novel is no part of the layout (and took longer than the
    // book's data).
    drop(last);
    edited.reset();
    edited.emplace(novel(++edit));
    state.ResumeTiming();
    last = lay_out(*edited, phases);
  }
  keep_pdf(("edit-" + std::to_string(edit)).c_str(), last);
  report(state, last, phases);
}
BENCHMARK(BM_book_relayout_after_one_paragraph_edit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_book_pdf_bytes(benchmark::State& state) {
  const layout::LaidOutBook laid_out = lay_out(book());
  for (auto _ : state) benchmark::DoNotOptimize(layout::export_pdf_bytes(laid_out.document));
  state.counters["pages"] = laid_out.summary.pages;
  state.counters["passes"] = laid_out.summary.passes;
  state.counters["workers"] = static_cast<double>(orvel::utils::worker_count());
}
BENCHMARK(BM_book_pdf_bytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
