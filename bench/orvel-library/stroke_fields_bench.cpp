// Stroke parts as values and the gradient type's scope: a field access on
// the built scope, a four-entry dash pattern as a dictionary, and a line cap
// as its name.
#include <benchmark/benchmark.h>

#include "orvel-library/foundations/records.h"
#include "orvel-library/visualize/gradient.h"
#include "orvel-library/visualize/stroke.h"

using namespace orvel::library;

namespace {

void BM_GradientLinearFieldAccess(benchmark::State& state) {
  // The first access builds the scope; the figure is every access after it.
  const Scope* scope = gradient_type_scope();
  const Binding* once = scope ? scope->bindings.find("linear") : nullptr;
  if (!once || !once->value.is(ValueKind::Func)) state.SkipWithError("gradient.linear missing");
  for (auto _ : state) {
    const Binding* b = gradient_type_scope()->bindings.find("linear");
    Value field = b->value;
    benchmark::DoNotOptimize(field);
  }
}
BENCHMARK(BM_GradientLinearFieldAccess);

void BM_DashPatternToValueFour(benchmark::State& state) {
  DashPattern<Length> d;
  d.array = {DashLength<Length>::of(Length::pt(3)), DashLength<Length>::of(Length::pt(1)),
             DashLength<Length>::dot(), DashLength<Length>::of(Length::pt(1))};
  d.phase = Length::pt(0.5);
  const Value once = dash_pattern_to_value(d);
  if (!once.is(ValueKind::Dict) || once.as_dict()->map.size() != 2) state.SkipWithError("not a two-key dictionary");
  for (auto _ : state) {
    Value v = dash_pattern_to_value(d);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_DashPatternToValueFour);

void BM_LineCapToValue(benchmark::State& state) {
  // Every cap name fits a text's inline storage, so the value allocates nothing.
  for (LineCap c : {LineCap::Butt, LineCap::Round, LineCap::Square}) {
    const Value v = line_cap_to_value(c);
    if (!v.is(ValueKind::Str) || v.as_str().size() > Str::kInlineLimit) state.SkipWithError("cap name not inline");
  }
  LineCap cap = LineCap::Round;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cap);
    Value v = line_cap_to_value(cap);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_LineCapToValue);

}  // namespace
