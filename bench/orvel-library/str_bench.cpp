// The string methods over 1 MiB of prose (the sample novel's chapters,
// repeated), called as a document calls them: through their native records.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/str.h"
#include "support/test_paths.h"

using namespace orvel::library;

namespace {

// Times string methods by calling them as native functions on a long text. The chapters are
// joined, repeated up to a requested size and cached, and a shared loop then calls one method by
// name on that text and reports throughput. Text and arguments, compiled patterns included, are
// ready before the loop starts; finding the method and building its argument list happen in every
// call and are part of the time.
std::string chapter_text() {
  std::string out;
  for (const char* name : {"01-the-ferry-at-dunmore.md", "01a-night-on-the-water.md",
                           "02-the-keepers-ledger.md", "03-the-salt-road.md", "03a-morning.md"}) {
    std::ifstream in(support::source_dir("/examples/the-salt-road/chapters/") + name,
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    out += s.str();
  }
  support::expect(!out.empty(), "the sample chapters are there");
  return out;
}

// At least `bytes` of prose, whole chapters repeated.
const Str& prose(size_t bytes) {
  // Files are read once per requested size. A map keeps its elements in place when others are
  // inserted, so references handed out earlier stay valid.
  static std::map<size_t, Str> cache;
  auto it = cache.find(bytes);
  if (it != cache.end()) return it->second;
  // The loop ends only because chapter_text is expected to be non-empty. Whole copies are added,
  // so the result can be longer than the requested size.
  std::string text = chapter_text(), out;
  while (out.size() < bytes) out += text;
  return cache.emplace(bytes, Str(out)).first->second;
}

constexpr size_t kMiB = 1 << 20;

// Runs a method as a plain function, with the text as first positional argument and the others
// after it. The name must be bound in the string type's scope, since the binding is used directly.
// Engine and context are static, so setting them up is not paid on each call.
Value call(std::string_view method, const Str& self, std::initializer_list<Value> more) {
  static EngineContext engine;
  static CallContext context;
  const Binding* b = str_type_scope()->bindings.find(method);
  Args args;
  args.push_positional(Value::str(self));
  for (const Value& v : more) args.push_positional(v);
  auto r = call_func(b->value, engine, context, std::move(args));
  support::expect(r.ok(), "the benchmarked call succeeds");
  return std::move(*r);
}

// The pattern must compile, as the result is dereferenced at once.
Value regex(std::string_view pattern) { return regex_value(std::move(*compile_regex(pattern))); }

void run_over(benchmark::State& state, const Str& text, std::string_view method,
              std::initializer_list<Value> more) {
  for (auto _ : state) {
    Value r = call(method, text, more);
    benchmark::DoNotOptimize(r);
  }
  // Uses the real text size, which can exceed the size asked of prose.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// A word the prose does not hold, so the whole text is searched.
void BM_StrContainsString(benchmark::State& state) {
  run_over(state, prose(kMiB), "contains", {Value::str("quartermaster")});
}
BENCHMARK(BM_StrContainsString);

void BM_StrContainsRegex(benchmark::State& state) {
  run_over(state, prose(kMiB), "contains", {regex("quarter(master|deck)s?")});
}
BENCHMARK(BM_StrContainsRegex);

void BM_StrMatchesLetters(benchmark::State& state) {
  run_over(state, prose(kMiB), "matches", {regex("\\p{L}+")});
}
BENCHMARK(BM_StrMatchesLetters)->Unit(benchmark::kMillisecond);

void BM_StrClusters(benchmark::State& state) { run_over(state, prose(kMiB), "clusters", {}); }
BENCHMARK(BM_StrClusters)->Unit(benchmark::kMillisecond);

void BM_StrNormalizeNfc(benchmark::State& state) { run_over(state, prose(kMiB), "normalize", {}); }
BENCHMARK(BM_StrNormalizeNfc);

void BM_StrSplitSpace100KiB(benchmark::State& state) {
  run_over(state, prose(100 * 1024), "split", {Value::str(" ")});
}
BENCHMARK(BM_StrSplitSpace100KiB)->Unit(benchmark::kMicrosecond);

// The ASCII start, and one ICU has to segment (a decomposed capital).
void BM_StrFirstOfLongText(benchmark::State& state) {
  // An E followed by U+0301 is one cluster of two code points. The text is static because the
  // library may run this function several times, and joining a mebibyte should happen once.
  static const Str accented = Str("E\u0301") + prose(kMiB).view();
  const Str& text = state.range(0) ? accented : prose(kMiB);
  state.SetLabel(state.range(0) ? "combining mark" : "ascii");
  for (auto _ : state) {
    Value r = call("first", text, {});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_StrFirstOfLongText)->Arg(0)->Arg(1);

}  // namespace
