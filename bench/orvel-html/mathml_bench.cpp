// The MathML writer: a dictionary lookup, one operator element, and a
// thousand ten-item inline equations encoded from their math items.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string_view>

#include "mathml/mathml.h"
#include "mathml/operator_dictionary.h"

using namespace orvel::html;
using namespace orvel::library;
using namespace orvel::library::math;

namespace {

// Builds math items by hand, with no parsing or evaluation, and times turning them into MathML.
// glyph() wraps one character in a component under the default style chain declared here, and the
// benchmarks set spacing on operators before they encode them. The items are made before the
// loops, while each encoding gets a new MathmlContext, so no context state carries over.
const StyleChain kChain;

MathIrItem glyph(const char* text, MathClass cls) {
  auto g = std::make_unique<GlyphItem>();
  g->text = text;
  g->cls = cls;
  return make_component(kChain, cls, kDetachedSpan, MathIrKind(std::move(g)));
}

void BM_MathmlOperatorCategory(benchmark::State& state) {
  // All eight are looked up in infix form, including "(" and the letter "x", so the figure mixes
  // different outcomes.
  const std::array<std::string_view, 8> texts = {"+", "(", "\u2211", "=", "->", ",", "\u2192",
                                                 "x"};
  size_t i = 0;
  for (auto _ : state) {
    OperatorCategory c = mathml_operator_category(texts[i], OperatorForm::Infix);
    benchmark::DoNotOptimize(c);
    i = (i + 1) & 7;
  }
}
BENCHMARK(BM_MathmlOperatorCategory);

void BM_MathmlOperator(benchmark::State& state) {
  EngineContext engine;
  MathIrItem plus = glyph("+", MathClass::Binary);
  // Equal spacing of 2/9, about 0.222, on both sides, so the writer has non-zero spaces to deal
  // with.
  plus.component().lspace = 2.0 / 9.0;
  plus.component().rspace = 2.0 / 9.0;
  // Refers into plus, which must stay alive and unmoved during the loop.
  const MathComponent& comp = plus.component();
  for (auto _ : state) {
    MathmlContext ctx(engine);
    Value mo = mathml_operator("+", kDetachedSpan, ctx, comp, kRowMiddle, {0}, std::nullopt);
    benchmark::DoNotOptimize(mo);
  }
}
BENCHMARK(BM_MathmlOperator);

void BM_MathmlThousandInlineEquations(benchmark::State& state) {
  EngineContext engine;
  std::vector<MathIrItem> equations;
  for (int e = 0; e < 1000; ++e) {
    MathItems row;
    for (int i = 0; i < 10; ++i) {
      // Even places hold a letter and odd ones a plus, so a row has five of each and ends with a
      // plus.
      MathIrItem item = i % 2 ? glyph("+", MathClass::Binary) : glyph("\U0001D465", MathClass::Alphabetic);
      if (i % 2) item.component().lspace = item.component().rspace = 2.0 / 9.0;
      row.push_back(std::move(item));
    }
    equations.push_back(make_component(kChain, std::nullopt, kDetachedSpan, MathIrKind(std::move(row))));
  }
  // One iteration encodes all 1,000 equations, so a time in milliseconds reads as microseconds for
  // each equation.
  for (auto _ : state) {
    for (const MathIrItem& eq : equations) {
      MathmlContext ctx(engine);
      auto out = encode_item_children(ctx, eq);
      benchmark::DoNotOptimize(out);
    }
  }
}
BENCHMARK(BM_MathmlThousandInlineEquations)->Unit(benchmark::kMillisecond);

}  // namespace
