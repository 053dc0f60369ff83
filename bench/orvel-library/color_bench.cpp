// Colour conversions from a mixed set of sources, CMYK through the ICC
// transform, hex parsing and the rgb constructor called through its record.
#include <benchmark/benchmark.h>

#include <array>

#include "orvel-library/foundations/func.h"
#include "orvel-library/visualize/color.h"
#include "orvel-library/visualize/color_constructors.h"

using namespace orvel::library;

namespace {

// One colour of every space but the target's own, which returns unchanged.
const std::array<ProcessColor, 7> kSources = {{
    {ColorSpace::Luma, {0.4f, 1, 0, 0}},
    {ColorSpace::Oklab, {0.6f, 0.1f, -0.05f, 1}},
    {ColorSpace::Oklch, {0.6f, 0.12f, 250, 1}},
    {ColorSpace::Rgb, {0.9f, 0.4f, 0.2f, 1}},
    {ColorSpace::LinearRgb, {0.3f, 0.6f, 0.1f, 1}},
    {ColorSpace::Hsl, {200, 0.5f, 0.4f, 1}},
    {ColorSpace::Hsv, {20, 0.7f, 0.8f, 1}},
}};

// Convert is a template argument, so each registration below compiles its own loop with the
// conversion fixed at compile time, and no function pointer is loaded inside the timed code.
template <ProcessColor (*Convert)(const ProcessColor&)>
void BM_ColorTo(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    ProcessColor c = kSources[i];
    // The copy is made opaque before the call. Without this the compiler could see the constant
    // entry of kSources and work out the conversion ahead of time.
    benchmark::DoNotOptimize(c);
    ProcessColor out = Convert(c);
    benchmark::DoNotOptimize(out);
    // Wraps by comparison, which spares the timed loop a division. With seven sources i runs 0 to
    // 6, and at 6 the test 6 + 1 == 7 sends it back to 0, so the index stays in range.
    i = i + 1 == kSources.size() ? 0 : i + 1;
  }
}
BENCHMARK_TEMPLATE(BM_ColorTo, color_to_srgb)->Name("BM_ColorToSrgb");
BENCHMARK_TEMPLATE(BM_ColorTo, color_to_oklab)->Name("BM_ColorToOklab");
BENCHMARK_TEMPLATE(BM_ColorTo, color_to_oklch)->Name("BM_ColorToOklch");
BENCHMARK_TEMPLATE(BM_ColorTo, color_to_luma)->Name("BM_ColorToLuma");
BENCHMARK_TEMPLATE(BM_ColorTo, color_to_linear_rgb)->Name("BM_ColorToLinearRgb");
BENCHMARK_TEMPLATE(BM_ColorTo, color_to_hsl)->Name("BM_ColorToHsl");
BENCHMARK_TEMPLATE(BM_ColorTo, color_to_hsv)->Name("BM_ColorToHsv");
// kSources has no Cmyk entry, so all seven inputs of this run come from a space other than the
// target's.
BENCHMARK_TEMPLATE(BM_ColorTo, color_to_cmyk)->Name("BM_ColorToCmyk");

void BM_CmykToSrgb(benchmark::State& state) {
  ProcessColor c{ColorSpace::Cmyk, {0.1f, 0.5f, 0.3f, 0.2f}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(c);
    ProcessColor out = cmyk_to_srgb(c);
    benchmark::DoNotOptimize(out);
    // Moves the first component a little on each pass so that successive inputs differ. It starts
    // at 0.1, grows by 0.01 and drops to 0 once it is above 0.9, so it never goes beyond about
    // 0.91.
    c.c[0] = c.c[0] > 0.9f ? 0.0f : c.c[0] + 0.01f;
  }
}
BENCHMARK(BM_CmykToSrgb);

void BM_ParseHexColor(benchmark::State& state) {
  std::string_view text = "#ffaa32";
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    auto r = parse_hex_color(text);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ParseHexColor);

void BM_RgbFromHexThroughRecord(benchmark::State& state) {
  const FunctionRecord& rgb = color_rgb_record();
  Value hex = Value::str("#ffaa32");
  EngineContext engine;
  CallContext context;
  for (auto _ : state) {
    // The argument list is moved into call_func, so each pass needs a new one. Building it and
    // pushing the hex value are therefore part of the measured time, while the value, engine and
    // context are made once.
    Args args(kDetachedSpan, {});
    args.push_positional(hex);
    auto r = call_func(Value::func_native(&rgb), engine, context, std::move(args));
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_RgbFromHexThroughRecord);

}  // namespace
