// The share of a layout attempt that the novel's shapes and picture take:
// its 30 chapter-opening rules (a 38 % line), 60 scene-break ornaments
// (two 0.35 in rules and a 3.2 pt square turned 45°, as the interior
// template draws them) and the sample book's picture, with nothing else
// on the pages, compiled with the engine's caches emptied first. The
// figure holds the document's evaluation, realization, flow and pages
// too; the control run compiles the same document with empty boxes of
// the same sizes in place of the shapes and the picture, so the shapes'
// share of an attempt is the difference of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "orvel-syntax/source.h"
#include "orvel-utils/memo.h"
#include "orvel/compile.h"
#include "orvel/standard_library.h"
#include "support/test_paths.h"
#include "test_world.h"

namespace {

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "novel shapes benchmark: %s\n", why.c_str());
  std::abort();
}

std::string shapes_source(bool shapes) {
  std::string s = "#set page(width: 5.5in, height: 8.5in, margin: (x: 0.7in, y: 0.75in))\n";
  s += shapes ? "#let rule(length, stroke) = line(length: length, stroke: stroke)\n"
                "#let diamond = rotate(45deg, square(size: 3.2pt, fill: black, stroke: none))\n"
                "#let picture = image(\"lighthouse.png\", width: 60%, alt: \"The light on Calloway Rock\")\n"
              : "#let rule(length, stroke) = box(width: length, height: stroke)\n"
                "#let diamond = box(width: 3.2pt, height: 3.2pt)\n"
                "#let picture = box(width: 60%, height: 40%)\n";
  s += "#let ornament = {\n"
       "  box(rule(0.35in, 0.4pt))\n"
       "  h(7pt)\n"
       "  box(diamond)\n"
       "  h(7pt)\n"
       "  box(rule(0.35in, 0.4pt))\n"
       "}\n"
       "#let scene-break = block(above: 1.1em, below: 1.1em, width: 100%, breakable: false,\n"
       "  align(center, ornament))\n";
  for (int c = 0; c < 30; ++c) s += "#align(center, rule(38%, 0.5pt))\n#scene-break\n#scene-break\n";
  return s + "#align(center, picture)\n";
}

// The sample book's folder as the project (for its picture), the book
// fonts, and the document as the main file from memory.
class ShapesWorld : public orvel::library::World {
 public:
  explicit ShapesWorld(bool shapes)
      : files_(files()), source_(orvel::syntax::SourceFile::parse(files_.main(), shapes_source(shapes))) {}
  const orvel::library::Library& library() const override { return files_.library(); }
  const orvel::library::FontBook& font_book() const override { return files_.font_book(); }
  orvel::syntax::FileId main() const override { return files_.main(); }
  orvel::library::SourceAnswer source(orvel::syntax::FileId id) const override {
    if (id == files_.main()) return source_;
    return files_.source(id);
  }
  orvel::library::FileAnswer file(orvel::syntax::FileId id) const override { return files_.file(id); }
  std::optional<orvel::library::Font> font(std::size_t index) const override { return files_.font(index); }

 private:
  static orvel::tool::TestWorld files() {
    orvel::tool::TestWorldOptions o;
    o.library = &orvel::standard_library();
    o.root = support::source_dir("/examples/the-salt-road");
    o.font_dirs.push_back(LW_BOOK_FONT_DIR);
    auto main = orvel::tool::project_file_id(o.root, o.root / "main.orv");
    if (!main) fail(main.error());
    return orvel::tool::TestWorld(std::move(o), *main);
  }

  orvel::tool::TestWorld files_;
  orvel::syntax::SourceFile source_;
};

void compile_cold(benchmark::State& state, bool shapes) {
  const ShapesWorld world(shapes);
  size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    orvel::utils::memo_evict(0);
    state.ResumeTiming();
    orvel::CompileOutcome outcome = orvel::compile_document(world);
    if (!outcome.output) fail("does not compile: " + orvel::join_diagnostic_messages(outcome.output.error()));
    pages = outcome.output->pages->size();
    benchmark::DoNotOptimize(outcome);
  }
  state.counters["pages"] = static_cast<double>(pages);
}

void BM_novel_rules_ornaments_and_picture_cold(benchmark::State& state) { compile_cold(state, true); }
BENCHMARK(BM_novel_rules_ornaments_and_picture_cold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_novel_shape_stand_ins_cold(benchmark::State& state) { compile_cold(state, false); }
BENCHMARK(BM_novel_shape_stand_ins_cold)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
