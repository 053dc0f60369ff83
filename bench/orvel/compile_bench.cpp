// The compile loop on the generated novel (see novel_world.h), in the book
// fonts: cold (caches emptied first), after one paragraph was edited (the
// caches holding the versions before, as in an editor), and unchanged. The novel takes two
// layouts, since its page numbers come from the introspector of the first.
// Each run reports in milliseconds its evaluation, each layout, and the
// replay of the layouts' introspector questions (with the loop's own
// bookkeeping: what is left of the compile), the layouts and pages, and
// for the warm runs per cache ("found:<cache>") one minus the entries a run
// stored over those a cold run stores: every miss stores an entry, so this
// is the share of the cold run's results that the run found in the cache.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "novel_world.h"
#include "orvel-layout/pages/document.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/memo_counts.h"
#include "orvel-utils/parallel.h"
#include "orvel/compile.h"

namespace {

using Clock = std::chrono::steady_clock;
using orvel::bench::novel;
using orvel::bench::NovelWorld;
using CacheCounts = std::map<std::string, std::size_t>;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "compile benchmark: %s\n", why.c_str());
  std::abort();
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Summed over a benchmark's runs; two layouts are kept apart, later ones
// (an unconverged document) go to the second.
struct Stages {
  double eval_ms = 0, first_layout_ms = 0, second_layout_ms = 0, replay_ms = 0;
  size_t layouts = 0, pages = 0;
};

void compile(const orvel::library::World& world, Stages& stages) {
  std::vector<std::pair<Clock::time_point, Clock::time_point>> spans;
  const orvel::PageLayout timed = [&](orvel::library::EngineContext& engine,
                                      const orvel::library::ContentValue& content,
                                      orvel::library::StyleChain styles) {
    const auto start = Clock::now();
    auto document = orvel::layout::lay_out_page_runs(engine, content, styles);
    spans.emplace_back(start, Clock::now());
    return document;
  };
  const auto start = Clock::now();
  orvel::CompileOutcome outcome = orvel::compile_document_with(world, std::nullopt, timed);
  const auto end = Clock::now();
  if (!outcome.output) fail("the novel does not compile: " + orvel::join_diagnostic_messages(outcome.output.error()));
  if (spans.empty()) fail("the novel was not laid out");
  stages.eval_ms += ms_between(start, spans.front().first);
  for (size_t i = 0; i < spans.size(); ++i) {
    (i == 0 ? stages.first_layout_ms : stages.second_layout_ms) += ms_between(spans[i].first, spans[i].second);
    // Between one layout's end and the next one's start (or the compile's
    // end) the loop replays the questions asked against the new document.
    stages.replay_ms += ms_between(spans[i].second, i + 1 < spans.size() ? spans[i + 1].first : end);
  }
  stages.layouts = outcome.layouts;
  stages.pages = outcome.output->pages->size();
}

// The entries each cache gains, from one reading to the next.
CacheCounts stored_between(const CacheCounts& before, const CacheCounts& after) {
  CacheCounts out;
  for (const auto& [name, n] : after) {
    auto it = before.find(name);
    const size_t was = it == before.end() ? 0 : it->second;
    if (n > was) out[name] = n - was;
  }
  return out;
}

// What a cold compile of the novel stores in each cache, counted once.
const CacheCounts& cold_stores() {
  static const CacheCounts counts = [] {
    orvel::utils::memo_evict(0);
    Stages ignored;
    compile(novel(), ignored);
    return stored_between({}, orvel::utils::memo_entry_counts());
  }();
  return counts;
}

// One counter per cache: the share of a cold run's entries that a run did
// not have to store again.
void report_found(benchmark::State& state, const CacheCounts& stored) {
  const double runs = static_cast<double>(state.iterations());
  for (const auto& [name, cold] : cold_stores()) {
    auto it = stored.find(name);
    const double per_run = it == stored.end() ? 0 : static_cast<double>(it->second) / runs;
    // Workers that miss on one key at once both store: a cold run may store
    // a little more than the reference.
    state.counters["found:" + name] = std::max(0.0, 1.0 - per_run / static_cast<double>(cold));
  }
}

void report(benchmark::State& state, const Stages& stages) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["eval_ms"] = stages.eval_ms / runs;
  state.counters["layout1_ms"] = stages.first_layout_ms / runs;
  state.counters["layout2_ms"] = stages.second_layout_ms / runs;
  state.counters["replay_ms"] = stages.replay_ms / runs;
  state.counters["layouts"] = static_cast<double>(stages.layouts);
  state.counters["pages"] = static_cast<double>(stages.pages);
  state.counters["workers"] = static_cast<double>(orvel::utils::worker_count());
}

// The caches are read before the first run and after the last: nothing is
// evicted in between, so what they gained is what the runs stored.
template <class Prepare>
void timed_runs(benchmark::State& state, Prepare prepare, bool count_stores) {
  if (count_stores) cold_stores();
  Stages stages;
  const CacheCounts before = orvel::utils::memo_entry_counts();
  for (auto _ : state) {
    state.PauseTiming();
    const auto world = prepare();
    state.ResumeTiming();
    compile(world ? *world : novel(), stages);
  }
  report(state, stages);
  if (count_stores) report_found(state, stored_between(before, orvel::utils::memo_entry_counts()));
}

void BM_compile_novel_cold(benchmark::State& state) {
  timed_runs(
      state,
      [] {
        orvel::utils::memo_evict(0);
        return std::unique_ptr<NovelWorld>();
      },
      false);
}
BENCHMARK(BM_compile_novel_cold)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each run makes a new edit of the one paragraph, new across the repeated
// calls the library makes to size a benchmark too.
void BM_compile_novel_one_paragraph_edited(benchmark::State& state) {
  static int edit = 0;
  timed_runs(state, [] { return std::make_unique<NovelWorld>(++edit); }, true);
}
BENCHMARK(BM_compile_novel_one_paragraph_edited)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_compile_novel_unchanged(benchmark::State& state) {
  timed_runs(state, [] { return std::unique_ptr<NovelWorld>(); }, true);
}
BENCHMARK(BM_compile_novel_unchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
