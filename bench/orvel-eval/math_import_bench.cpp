// Math evaluation and imports: a file of many inline equations evaluated
// afresh, an unchanged chain of imported files found in the memo cache, and
// a wildcard import of a large module.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "orvel-eval/eval.h"
#include "orvel-library/foundations/module.h"
#include "orvel-syntax/file_id.h"
#include "orvel-utils/memo.h"

using namespace orvel;
using library::Value;

namespace {

// Times the evaluation of files that may import one another, and of a code string evaluated
// against a prepared scope. FilesWorld keeps parsed sources by interned file id; evaluate() picks
// the starting file by path, and the evaluator can fetch imported ones through source(). The
// equation and wildcard benchmarks switch memoization off around their loops and on again after,
// while the import chain leaves it on to measure the cached case.
syntax::FileId bench_file(const std::string& path) {
  return syntax::intern_file_id(
      syntax::FileKey{std::nullopt, *syntax::RootRelativePath::parse(path)});
}

// Project files by path, parsed once.
class FilesWorld : public library::World {
 public:
  void add(const std::string& path, std::string text) {
    syntax::FileId id = bench_file(path);
    // Adding a path a second time replaces its earlier source, since the same path interns to the
    // same id.
    files_.insert_or_assign(id.value, syntax::SourceFile::parse(id, std::move(text)));
  }
  const library::Library& library() const override { return eval::interim_library(); }
  // The main file is the one with the lowest id in the map, so the world must hold at least one
  // file before this is called.
  syntax::FileId main() const override { return syntax::FileId{files_.begin()->first}; }
  library::SourceAnswer source(syntax::FileId id) const override {
    auto it = files_.find(id.value);
    if (it != files_.end()) return it->second;
    // An id that was not added is answered with a NotFound error that carries its path, which
    // leaves it to the caller to report.
    return support::err(library::FileError{
        library::FileError::Kind::NotFound, syntax::lookup_file_id(id).path.text(), {}, {}});
  }
  const syntax::SourceFile& parsed(const std::string& path) const {
    // Unlike source(), this throws when the path was not added, so a mistyped benchmark path does
    // not pass unnoticed.
    return files_.at(bench_file(path).value);
  }

 private:
  std::map<uint16_t, syntax::SourceFile> files_;
};

void evaluate(benchmark::State& state, const FilesWorld& world, const std::string& path) {
  utils::Tracked<library::World> tracked(world);
  library::NestingRoute route;
  utils::Tracked<library::NestingRoute> troute(route);
  for (auto _ : state) {
    // Each iteration reports into its own sink, so nothing carries over from the one before.
    library::DiagnosticSink sink;
    utils::TrackedMut<library::DiagnosticSink> tsink(sink);
    auto module = eval::evaluate_module_source(tracked, eval::interim_library(), std::nullopt,
                                               tsink, troute, world.parsed(path));
    if (!module) state.SkipWithError("evaluation failed");
    benchmark::DoNotOptimize(module);
  }
}

void BM_InlineEquations(benchmark::State& state) {
  // The lambda runs once, on the first call, and the filled world is then const for every later
  // run.
  static const FilesWorld world = [] {
    FilesWorld w;
    std::string doc;
    // The trailing space separates the equations, and with no line breaks all 10,000 stand on one
    // line.
    for (int i = 0; i < 10000; ++i) doc += "$a^2 + b_1 / (c + 1)$ ";
    w.add("/equations.orv", std::move(doc));
    return w;
  }();
  utils::set_memoization_enabled(false);
  evaluate(state, world, "/equations.orv");
  utils::set_memoization_enabled(true);
}
BENCHMARK(BM_InlineEquations)->Unit(benchmark::kMillisecond);

// Each of 50 files imports the next; the first run fills the cache.
void BM_ImportChainMemoHit(benchmark::State& state) {
  static const FilesWorld world = [] {
    FilesWorld w;
    // Files 0 to 48 each import x from the next and define their own x as one more. File 49 ends
    // the chain with x = 0, so file 48 has x = 1 and file 0 has x = 49.
    for (int i = 0; i < 49; ++i)
      w.add("/chain" + std::to_string(i) + ".orv",
            "#import \"chain" + std::to_string(i + 1) + ".orv\": x\n#let x = x + 1\n");
    w.add("/chain49.orv", "#let x = 0\n");
    return w;
  }();
  evaluate(state, world, "/chain0.orv");
}
BENCHMARK(BM_ImportChainMemoHit)->Unit(benchmark::kMicrosecond);

// `import m: *` of a module of 1,000 bindings, the string evaluated afresh.
void BM_WildcardImport(benchmark::State& state) {
  library::Scope big;
  for (int i = 0; i < 1000; ++i)
    library::scope_define_value(big, library::Str("name" + std::to_string(i)), Value::integer(i));
  library::Scope scope;
  // The module is built once and bound to m in the outer scope, so the loop measures the import
  // and not the making of 1,000 bindings.
  library::scope_define_value(scope, library::Str("m"), library::new_module("m", std::move(big)));
  FilesWorld world;
  // The file is empty because the code comes from a string; it gives main() an entry to return.
  world.add("/wildcard.orv", "");
  utils::Tracked<library::World> tracked(world);
  library::NestingRoute route;
  utils::Tracked<library::NestingRoute> troute(route);
  library::CallContext context;
  utils::set_memoization_enabled(false);
  for (auto _ : state) {
    library::DiagnosticSink sink;
    utils::TrackedMut<library::DiagnosticSink> tsink(sink);
    // Reading name999, the last of the bindings name0 to name999, makes the result 999 and fails
    // if the wildcard did not bring it into scope.
    auto out = eval::evaluate_text_source(
        tracked, eval::interim_library(), tsink, troute, context, "import m: *; name999",
        eval::StringSpans::fixed(library::kDetachedSpan), eval::EvalMode::Code, scope);
    if (!out) state.SkipWithError("evaluation failed");
    benchmark::DoNotOptimize(out);
  }
  // Memoization is a shared setting, so it is restored for the benchmarks that follow.
  utils::set_memoization_enabled(true);
}
BENCHMARK(BM_WildcardImport)->Unit(benchmark::kMicrosecond);

}  // namespace
