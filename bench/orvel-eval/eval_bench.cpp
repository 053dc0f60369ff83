// Evaluation of parsed files: a long markup document evaluated afresh and
// found in the memo cache, a file of many small code expressions, loops,
// mutating methods, recursion and closure calls missing and hitting the
// closure-call cache.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "orvel-eval/eval.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/module.h"
#include "orvel-syntax/file_id.h"
#include "orvel-utils/memo.h"

using namespace orvel;
using library::Value;

namespace {

// Times the evaluation of generated sources as modules, and calls of a closure taken from such a
// module. OneFileWorld supplies the one parsed file, and evaluate() runs the shared timed loop
// over it. The callers decide what the loop measures: with memoization switched off each iteration
// evaluates afresh, and with it left on a repeated evaluation can be answered from the cache. That
// switch outlives the benchmark that sets it, so each one that turns it off turns it on again
// afterwards. Parsing happens before the loops and is not timed.
class OneFileWorld : public library::World {
 public:
  explicit OneFileWorld(syntax::SourceFile source) : source_(std::move(source)) {}
  const library::Library& library() const override { return eval::interim_library(); }
  syntax::FileId main() const override { return source_.id(); }
  // The id is ignored: whichever file is asked for, the answer is the one source. That suffices
  // because the benchmark texts import nothing.
  library::SourceAnswer source(syntax::FileId) const override { return source_; }
  const syntax::SourceFile& main_file() const { return source_; }

 private:
  syntax::SourceFile source_;
};

syntax::FileId bench_file(const char* path) {
  // The parse result is dereferenced at once, so path must be a valid root-relative path such as
  // "/code.orv".
  return syntax::intern_file_id(
      syntax::FileKey{std::nullopt, *syntax::RootRelativePath::parse(path)});
}

// 2,500 paragraphs of 40 words: a heading every tenth, emphasis, strong
// text and a label in each.
std::string markup_document() {
  std::string doc;
  for (int p = 0; p < 2500; ++p) {
    // Headings fall on p = 0, 10, 20 and so on, 250 in all. The label keeps p itself, so p = 20
    // gives "Section 2 <sec20>" and every label stays unique.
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
  // Each line is a separate call that yields the text of 25; at 18 bytes a line the source is 1.8
  // MB.
  for (int i = 0; i < 100000; ++i) doc += "#repr(12 * 2 + 1)\n";
  return doc;
}

void evaluate(benchmark::State& state, const OneFileWorld& world) {
  // The tracked world and route are made once and shared by all iterations, so the same inputs are
  // presented to the evaluator each time.
  utils::Tracked<library::World> tracked(world);
  library::NestingRoute route;
  utils::Tracked<library::NestingRoute> troute(route);
  for (auto _ : state) {
    // A fresh sink for each iteration keeps diagnostics from piling up over the run.
    library::DiagnosticSink sink;
    utils::TrackedMut<library::DiagnosticSink> tsink(sink);
    auto module = eval::evaluate_module_source(tracked, eval::interim_library(), std::nullopt,
                                               tsink, troute, world.main_file());
    if (!module) state.SkipWithError("evaluation failed");
    benchmark::DoNotOptimize(module);
  }
}

void BM_MarkupFresh(benchmark::State& state) {
  // Static, because the benchmark library may call this function several times while it settles on
  // an iteration count; the document is then parsed once.
  static const OneFileWorld world(
      syntax::SourceFile::parse(bench_file("/markup.orv"), markup_document()));
  utils::set_memoization_enabled(false);
  evaluate(state, world);
  // Switched back on for the benchmarks that run later and count on cache hits.
  utils::set_memoization_enabled(true);
}
BENCHMARK(BM_MarkupFresh)->Unit(benchmark::kMillisecond);

void BM_MarkupMemoHit(benchmark::State& state) {
  // Memoization stays on here. The first evaluation fills the cache inside the timed loop, and its
  // cost is spread over the iterations that follow.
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

void evaluate_code(benchmark::State& state, const char* path, const char* code) {
  // Keeps every parsed world alive until the program ends. The worlds are held by pointer, so
  // growth of the vector does not move them. Each call parses its code again and adds an entry,
  // before any timing.
  static std::vector<std::unique_ptr<OneFileWorld>> worlds;
  worlds.push_back(
      std::make_unique<OneFileWorld>(syntax::SourceFile::parse(bench_file(path), code)));
  utils::set_memoization_enabled(false);
  evaluate(state, *worlds.back());
  utils::set_memoization_enabled(true);
}

void BM_ForLoopSum(benchmark::State& state) {
  // The range is 0 to 999,999, so the block yields 499,999,500,000, which needs more than 32 bits.
  evaluate_code(state, "/sum.orv", "#{ let s = 0; for i in range(1000000) { s += i }; s }");
}
BENCHMARK(BM_ForLoopSum)->Unit(benchmark::kMillisecond);

// The array is held by the variable alone, so every push is in place.
void BM_ArrayPush(benchmark::State& state) {
  evaluate_code(state, "/push.orv",
                "#{ let a = (); for i in range(1000000) { a.push(i) }; a.len() }");
}
BENCHMARK(BM_ArrayPush)->Unit(benchmark::kMillisecond);

void BM_RecursiveFib(benchmark::State& state) {
  // Both branches recurse down to n <= 1, so fib(20) = 6765 takes 21,891 calls. Memoization is off
  // in evaluate_code, so repeated arguments such as fib(18) are worked out again.
  evaluate_code(state, "/fib.orv",
                "#let fib(n) = if n <= 1 { n } else { fib(n - 1) + fib(n - 2) }\n#fib(20)");
}
BENCHMARK(BM_RecursiveFib)->Unit(benchmark::kMillisecond);

void BM_WhileStringAppend(benchmark::State& state) {
  // The string grows by one character a round, so the block ends with the length 10,000.
  evaluate_code(state, "/while.orv",
                "#{ let (i, s) = (0, \"\"); while i < 10000 { i += 1; s += \"x\" }; s.len() }");
}
BENCHMARK(BM_WhileStringAppend)->Unit(benchmark::kMicrosecond);

// Calls of `f` from outside the file; `distinct` makes every call's
// argument new, so each one misses the closure-call cache.
void call_closure(benchmark::State& state, bool distinct) {
  static const OneFileWorld world(
      syntax::SourceFile::parse(bench_file("/closure.orv"), "#let f(x) = x"));
  utils::Tracked<library::World> tracked(world);
  library::NestingRoute route;
  utils::Tracked<library::NestingRoute> troute(route);
  library::DiagnosticSink sink;
  utils::TrackedMut<library::DiagnosticSink> tsink(sink);
  // The file is evaluated once, outside the timed loop, just to obtain the closure; the loop
  // measures calls alone.
  auto module = eval::evaluate_module_source(tracked, eval::interim_library(), std::nullopt, tsink,
                                             troute, world.main_file());
  if (!module) {
    state.SkipWithError("evaluation failed");
    return;
  }
  Value f = module->as_module()->scope.bindings.find("f")->value;
  library::EngineContext engine;
  // The engine holds pointers to the locals above, which therefore have to outlive every call made
  // through it.
  engine.routines = &eval::eval_routines();
  engine.world = &tracked;
  engine.sink = &tsink;
  engine.route = &troute;
  library::CallContext context;
  int64_t n = 0;
  for (auto _ : state) {
    // The arguments are moved into the call, so a new list is built each time and its cost is part
    // of the figure.
    library::Args args;
    // The distinct case passes 0, 1, 2 and so on. The other passes 1 each time, so after the first
    // call the same argument comes round again.
    args.push_positional(Value::integer(distinct ? n++ : 1));
    auto out = library::call_func(f, engine, context, std::move(args));
    benchmark::DoNotOptimize(out);
  }
  // n starts at 0 on every run of this function, so entries left from one run would turn the next
  // run's misses into hits. The cache is emptied here to prevent that.
  utils::memo_evict(0);
}

void BM_ClosureCallMiss(benchmark::State& state) { call_closure(state, true); }
BENCHMARK(BM_ClosureCallMiss)->Unit(benchmark::kNanosecond);

void BM_ClosureCallHit(benchmark::State& state) { call_closure(state, false); }
BENCHMARK(BM_ClosureCallHit)->Unit(benchmark::kNanosecond);

}  // namespace
