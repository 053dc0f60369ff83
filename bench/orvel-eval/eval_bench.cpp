// Evaluation of parsed files: a long markup document evaluated afresh and
// found in the memo cache, and a file of many small code expressions.
#include <benchmark/benchmark.h>

#include <string>

#include "orvel-eval/eval.h"
#include "orvel-library/foundations/module.h"
#include "orvel-syntax/file_id.h"
#include "orvel-utils/memo.h"

using namespace orvel;
using library::Value;

namespace {

class OneFileWorld : public library::World {
 public:
  explicit OneFileWorld(syntax::SourceFile source) : source_(std::move(source)) {}
  const library::Library& library() const override { return eval::interim_library(); }
  syntax::FileId main() const override { return source_.id(); }
  library::SourceAnswer source(syntax::FileId) const override { return source_; }
  const syntax::SourceFile& main_file() const { return source_; }

 private:
  syntax::SourceFile source_;
};

syntax::FileId bench_file(const char* path) {
  return syntax::intern_file_id(
      syntax::FileKey{std::nullopt, *syntax::RootRelativePath::parse(path)});
}

// 2,500 paragraphs of 40 words: a heading every tenth, emphasis, strong
// text and a label in each.
std::string markup_document() {
  std::string doc;
  for (int p = 0; p < 2500; ++p) {
    if (p % 10 == 0)
      doc += "= Section " + std::to_string(p / 10) + " <sec" + std::to_string(p) + ">\n\n";
    doc += "The quick _brown fox_ jumps over the *lazy dog* while";
    for (int w = 0; w < 28; ++w) doc += " word";
    doc += " and ends here. <p" + std::to_string(p) + ">\n\n";
  }
  return doc;
}

std::string code_lines() {
  std::string doc;
  for (int i = 0; i < 100000; ++i) doc += "#int(12 * 2 + 1)\n";
  return doc;
}

void evaluate(benchmark::State& state, const OneFileWorld& world) {
  utils::Tracked<library::World> tracked(world);
  library::NestingRoute route;
  utils::Tracked<library::NestingRoute> troute(route);
  for (auto _ : state) {
    library::DiagnosticSink sink;
    utils::TrackedMut<library::DiagnosticSink> tsink(sink);
    auto module = eval::evaluate_module_source(tracked, eval::interim_library(), std::nullopt,
                                               tsink, troute, world.main_file());
    if (!module) state.SkipWithError("evaluation failed");
    benchmark::DoNotOptimize(module);
  }
}

void BM_MarkupFresh(benchmark::State& state) {
  static const OneFileWorld world(
      syntax::SourceFile::parse(bench_file("/markup.orv"), markup_document()));
  utils::set_memoization_enabled(false);
  evaluate(state, world);
  utils::set_memoization_enabled(true);
}
BENCHMARK(BM_MarkupFresh)->Unit(benchmark::kMillisecond);

void BM_MarkupMemoHit(benchmark::State& state) {
  static const OneFileWorld world(
      syntax::SourceFile::parse(bench_file("/markup_memo.orv"), markup_document()));
  evaluate(state, world);
}
BENCHMARK(BM_MarkupMemoHit)->Unit(benchmark::kMicrosecond);

void BM_CodeLines(benchmark::State& state) {
  static const OneFileWorld world(syntax::SourceFile::parse(bench_file("/code.orv"), code_lines()));
  utils::set_memoization_enabled(false);
  evaluate(state, world);
  utils::set_memoization_enabled(true);
}
BENCHMARK(BM_CodeLines)->Unit(benchmark::kMillisecond);

}  // namespace
