// The math style properties on their hot paths: the show styles of an
// equation, met for every equation realized, and a size step, met for every
// script, fraction part and cell the math resolution descends into.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/properties.h"

using namespace orvel::library;

namespace {

void BM_EquationShowStylesBlock(benchmark::State& state) {
  EquationElem eq;
  eq.block = true;
  eq.body = {text_element_content(Str("x"))};
  Value content = make_content(std::move(eq));
  const auto& show = element_record<EquationElem>().capability<ShowStylesOps>()->show_styles;
  StyleChain chain;
  for (auto _ : state) {
    Styles styles = show(content.as_content(), chain);
    benchmark::DoNotOptimize(styles);
  }
}

void BM_MathSmallerSizeStep(benchmark::State& state) {
  Styles display = {make_property(element_record<EquationElem>(), kEquationMathSize,
                                  MathSize::Display, kDetachedSpan)};
  StyleChain chain(display);
  for (auto _ : state) {
    Style step = smaller_math_size_style(chain);
    benchmark::DoNotOptimize(step);
  }
}

}  // namespace

BENCHMARK(BM_EquationShowStylesBlock);
BENCHMARK(BM_MathSmallerSizeStep);
