// Equations from source to pages in Latin Modern Math. A generated
// document of 100 paragraphs with ten inline equations each and 200 block
// equations (fractions, sums with limits, 3 x 3 matrices and two-line
// aligned bodies, 50 of them numbered) is compiled cold (the engine's
// caches emptied first) and again with one paragraph edited, the caches
// holding the version before. On one core, with the shaping memo warm, one
// inline formula and one block with a fraction and a matrix are laid out
// alone. Each run reports the equation count and the glyph memo's hit rate
// (the share of glyph items whose shaping step it spared).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "orvel-layout/inline/collect.h"
#include "orvel-layout/math/equation.h"
#include "orvel-layout/math/glyph.h"
#include "orvel-layout/math/shape.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/math/equation.h"
#include "orvel-syntax/source.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/parallel.h"
#include "orvel/compile.h"
#include "math_body.h"
#include "test_world.h"

namespace {

namespace lib = orvel::library;
constexpr int kParagraphs = 100;
constexpr int kInlinePerParagraph = 10;
constexpr int kBlocks = 200;
constexpr int kNumbered = 50;

const char* const kInline[] = {"a^2 + b^2 = c^2", "x_i <= y_j", "f(x) = x + 1",
                               "alpha beta gamma", "n! > 2^n", "sqrt(2) approx 1.41"};
const char* const kBlocks4[] = {
    "frac(a + b, c - d) = e",
    "sum_(i = 1)^n i = frac(n (n + 1), 2)",
    "mat(1, 2, 3; 4, 5, 6; 7, 8, 9) vec(x, y, z)",
    "x &= y + 1 \\ &= z",
};

std::string paragraph(int n, int edit) {
  std::string s = "Paragraph " + std::to_string(n) + (edit ? " edit" + std::to_string(edit) : "") + ":";
  for (int i = 0; i < kInlinePerParagraph; ++i)
    s += std::string(" then $") + kInline[(n + i) % 6] + "$ and";
  return s + " so on.\n\n";
}

std::string document_source(int edit) {
  std::string s = "#set page(width: 400pt, height: 600pt)\n#set text(font: \"Liberation Serif\")\n";
  for (int p = 0; p < kParagraphs; ++p) {
    s += paragraph(p, p == 42 ? edit : 0);
    for (int b = p * 2; b < p * 2 + 2; ++b) {
      if (b < kNumbered) s += "#math.equation(block: true, numbering: \"(1)\")[$";
      else s += "$ ";
      s += kBlocks4[b % 4];
      s += b < kNumbered ? "$]\n\n" : " $\n\n";
    }
  }
  return s;
}

using orvel::bench::fail;

// The document as the main file, from memory, every version under one id.
class MathDocWorld : public lib::World {
 public:
  explicit MathDocWorld(int edit)
      : fonts_(orvel::bench::math_font_world()),
        source_(orvel::syntax::SourceFile::parse(fonts_.main(), document_source(edit))) {}
  const lib::Library& library() const override { return fonts_.library(); }
  const lib::FontBook& font_book() const override { return fonts_.font_book(); }
  orvel::syntax::FileId main() const override { return fonts_.main(); }
  lib::SourceAnswer source(orvel::syntax::FileId id) const override {
    if (id == fonts_.main()) return source_;
    return fonts_.source(id);
  }
  lib::FileAnswer file(orvel::syntax::FileId id) const override { return fonts_.file(id); }
  std::optional<lib::Font> font(std::size_t index) const override { return fonts_.font(index); }
  std::optional<lib::Datetime> today(std::optional<lib::Duration> offset) const override {
    return fonts_.today(offset);
  }

 private:
  const orvel::tool::TestWorld& fonts_;
  orvel::syntax::SourceFile source_;
};

void compile(const lib::World& world) {
  orvel::CompileOutcome outcome = orvel::compile_document(world);
  if (!outcome.output)
    fail("the document does not compile: " + orvel::join_diagnostic_messages(outcome.output.error()));
}

// Glyph items laid out by one compile: with the memo off each runs its
// shaping step, so the steps counted then are the calls, against which the
// steps run with the memo on give its hit rate.
size_t glyph_items_per_compile() {
  static const size_t calls = [] {
    orvel::utils::set_memoization_enabled(false);
    const size_t before = orvel::layout::math::glyph_item_steps_run();
    compile(MathDocWorld(0));
    const size_t n = orvel::layout::math::glyph_item_steps_run() - before;
    orvel::utils::set_memoization_enabled(true);
    return n;
  }();
  return calls;
}

void report(benchmark::State& state, size_t steps) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["equations"] = kParagraphs * kInlinePerParagraph + kBlocks;
  state.counters["glyph_memo_hit_rate"] =
      1.0 - static_cast<double>(steps) / runs / static_cast<double>(glyph_items_per_compile());
  state.counters["workers"] = static_cast<double>(orvel::utils::worker_count());
}

void BM_math_document_cold(benchmark::State& state) {
  glyph_items_per_compile();
  const MathDocWorld world(0);
  size_t steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    orvel::utils::memo_evict(0);
    const size_t before = orvel::layout::math::glyph_item_steps_run();
    state.ResumeTiming();
    compile(world);
    steps += orvel::layout::math::glyph_item_steps_run() - before;
  }
  report(state, steps);
}
BENCHMARK(BM_math_document_cold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_math_document_after_one_paragraph_edit(benchmark::State& state) {
  glyph_items_per_compile();
  compile(MathDocWorld(0));
  size_t steps = 0;
  int edit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const MathDocWorld world(++edit);
    const size_t before = orvel::layout::math::glyph_item_steps_run();
    state.ResumeTiming();
    compile(world);
    steps += orvel::layout::math::glyph_item_steps_run() - before;
  }
  report(state, steps);
}
BENCHMARK(BM_math_document_after_one_paragraph_edit)->Unit(benchmark::kMillisecond)->UseRealTime();

// One equation through an entry point, on the calling thread.
class OneEquation {
 public:
  OneEquation(const char* body, bool block) : body_(body, block), block_(block) {
    regions_.size = lib::Size{400 * 127.0, 600 * 127.0};
    regions_.full = regions_.size.y;
  }

  void run() {
    if (block_) {
      auto frames = orvel::layout::math::layout_equation_block(
          body_.equation(), lib::kDetachedSpan, body_.engine(), lib::Locator{}, body_.chain(),
          regions_);
      if (!frames) fail("block layout failed");
      benchmark::DoNotOptimize(frames);
    } else {
      auto items = orvel::layout::math::layout_equation_inline(
          body_.equation(), lib::kDetachedSpan, body_.engine(), lib::Locator{}, body_.chain(),
          regions_.size);
      if (!items) fail("inline layout failed");
      benchmark::DoNotOptimize(items);
    }
  }

 private:
  orvel::bench::MathBody body_;
  bool block_;
  lib::Regions regions_;
};

void BM_inline_equation_warm(benchmark::State& state) {
  OneEquation eq("a^2 + b^2 = c^2", false);
  eq.run();
  for (auto _ : state) eq.run();
}
BENCHMARK(BM_inline_equation_warm)->Unit(benchmark::kMicrosecond);

void BM_block_fraction_and_matrix_warm(benchmark::State& state) {
  OneEquation eq("frac(a + b, c) = mat(1, 2; 3, 4)", true);
  eq.run();
  for (auto _ : state) eq.run();
}
BENCHMARK(BM_block_fraction_and_matrix_warm)->Unit(benchmark::kMicrosecond);

}  // namespace
