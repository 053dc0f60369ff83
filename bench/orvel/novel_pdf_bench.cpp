// The engine from source to tagged PDF bytes on the generated novel (see
// novel_world.h). Cold runs empty the engine's caches first; the edit run
// compiles the novel with one word of one paragraph changed to a word no
// earlier run has seen, the caches holding the versions before, as an
// editor's next layout does.
// Each run reports its stages (compile, tagged export) in milliseconds,
// the pages and the worker count.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "orvel-pdf/document_to_pdf.h"
#include "orvel-pdf/paged_input.h"
#include "novel_world.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/parallel.h"
#include "orvel/compile.h"

namespace {

using Clock = std::chrono::steady_clock;

using orvel::bench::novel;
using orvel::bench::NovelWorld;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "novel benchmark: %s\n", why.c_str());
  std::abort();
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Stages {
  double compile_ms = 0, export_ms = 0;
  size_t pages = 0;
};

orvel::library::PagedDocument compile(const orvel::library::World& world, Stages& stages) {
  const auto start = Clock::now();
  orvel::CompileOutcome outcome = orvel::compile_document(world);
  stages.compile_ms += ms_since(start);
  if (!outcome.output) fail("the novel does not compile: " + orvel::join_diagnostic_messages(outcome.output.error()));
  stages.pages = outcome.output->pages->size();
  return std::move(outcome.output).value();
}

std::string tagged_pdf(const orvel::library::PagedDocument& document, Stages& stages) {
  orvel::pdf::PdfExportOptions options;
  options.tagged = true;
  const auto start = Clock::now();
  auto bytes = orvel::pdf::document_to_pdf(orvel::pdf::export_document_from_paged(document), options);
  stages.export_ms += ms_since(start);
  if (!bytes) fail("the novel does not export: " + orvel::join_diagnostic_messages(bytes.error()));
  return std::move(bytes).value();
}

void report(benchmark::State& state, const Stages& stages) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["compile_ms"] = stages.compile_ms / runs;
  state.counters["export_ms"] = stages.export_ms / runs;
  state.counters["pages"] = static_cast<double>(stages.pages);
  state.counters["workers"] = static_cast<double>(orvel::utils::worker_count());
}

void BM_novel_source_to_tagged_pdf_cold(benchmark::State& state) {
  Stages stages;
  for (auto _ : state) {
    state.PauseTiming();
    orvel::utils::memo_evict(0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(tagged_pdf(compile(novel(), stages), stages));
  }
  report(state, stages);
}
BENCHMARK(BM_novel_source_to_tagged_pdf_cold)->Unit(benchmark::kMillisecond)->UseRealTime();

// The compile of the novel with one paragraph changed, the caches holding
// the version before; each run makes a new edit of that paragraph.
void BM_novel_relayout_after_one_paragraph_edit(benchmark::State& state) {
  {
    Stages warm;
    compile(novel(), warm);
  }
  Stages stages;
  int edit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const NovelWorld world(++edit);
    state.ResumeTiming();
    benchmark::DoNotOptimize(compile(world, stages));
  }
  report(state, stages);
}
BENCHMARK(BM_novel_relayout_after_one_paragraph_edit)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tagged export alone, of the novel laid out once.
void BM_novel_tagged_export(benchmark::State& state) {
  Stages laid_out;
  const orvel::library::PagedDocument document = compile(novel(), laid_out);
  Stages stages;
  for (auto _ : state) benchmark::DoNotOptimize(tagged_pdf(document, stages));
  stages.pages = laid_out.pages;
  report(state, stages);
}
BENCHMARK(BM_novel_tagged_export)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
