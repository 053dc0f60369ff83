// Gradient sampling over many stops, the memoized stop processing on a hit,
// the two-colour mix, and the colour-map module built and then shared.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvel-library/visualize/color_mix.h"
#include "orvel-library/visualize/colour_maps.h"
#include "orvel-library/visualize/gradient.h"

using namespace orvel::library;

namespace {

Color rgb(float r, float g, float b) {
  Color c;
  c.process = {ColorSpace::Rgb, {r, g, b, 1}};
  return c;
}

std::vector<StopInput> ramp(size_t n) {
  std::vector<StopInput> stops(n);
  for (size_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(n - 1);
    stops[i].color = rgb(t, 1 - t, 0.5f);
  }
  return stops;
}

void BM_GradientSample256Stops(benchmark::State& state) {
  auto processed = process_gradient_stops(ramp(256), std::nullopt);
  GradientRecord g;
  g.stops = processed->stops;
  double t = 0;
  for (auto _ : state) {
    t += 0.0137;
    if (t > 1) t -= 1;
    Color c = gradient_sample(g, t);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_GradientSample256Stops);

void BM_ProcessGradientStopsHit(benchmark::State& state) {
  auto stops = ramp(2);
  benchmark::DoNotOptimize(process_gradient_stops(stops, std::nullopt));
  for (auto _ : state) {
    auto r = process_gradient_stops(stops, std::nullopt);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ProcessGradientStopsHit);

void BM_MixTwoColours(benchmark::State& state) {
  WeightedColor entries[2] = {{rgb(1, 0, 0), 1}, {rgb(0, 0, 1), 1}};
  TargetSpace oklab;
  for (auto _ : state) {
    benchmark::DoNotOptimize(entries);
    auto mixed = mix_in_space(entries, oklab);
    benchmark::DoNotOptimize(mixed);
  }
}
BENCHMARK(BM_MixTwoColours);

// What the first access to `color.map` costs: the module built from the
// tables.
void BM_ColourMapsBuild(benchmark::State& state) {
  for (auto _ : state) {
    Value module = build_colour_maps();
    benchmark::DoNotOptimize(module);
  }
}
BENCHMARK(BM_ColourMapsBuild);

// Every later access: a shared copy of the built module.
void BM_ColourMapsLaterAccess(benchmark::State& state) {
  benchmark::DoNotOptimize(colour_maps_module());
  for (auto _ : state) {
    Value module = colour_maps_module();
    benchmark::DoNotOptimize(module);
  }
}
BENCHMARK(BM_ColourMapsLaterAccess);

}  // namespace
