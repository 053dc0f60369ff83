// Curves and font data: a `curve` call over 100 components, the math
// constants read from a font's tables, the font families of the text in
// force, and the outline of an ellipse.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/style_chain.h"
#include "orvel-library/text/font.h"
#include "orvel-library/text/font_families.h"
#include "orvel-library/text/math_constants.h"
#include "orvel-library/visualize/curve.h"
#include "orvel-library/visualize/shape.h"
#include "support/test_paths.h"

using namespace orvel::library;

namespace {

// A point is passed as an array of two lengths, x first, both given in points.
Value point(double x, double y) {
  return make_array({Value::length(Length::pt(x)), Value::length(Length::pt(y))});
}

// Builds one curve component through its element record, as a call with a single positional point
// would. A failed construction gives an empty Value, which is then left for the curve call and its
// check to notice.
template <class E>
Value component(double x, double y) {
  EngineContext engine;
  Args args(kDetachedSpan, {});
  args.push_positional(point(x, y));
  auto c = element_record<E>().construct(engine, args);
  return c ? *c : Value();
}

// A move, then 99 lines.
void BM_CurveHundredComponents(benchmark::State& state) {
  std::vector<Value> parts;
  parts.push_back(component<CurveMove>(0, 0));
  // The heights repeat every seven lines, from 0 up to 18 pt and back: i = 6 gives 18, i = 7 gives
  // 0, i = 8 gives 3. Neighbouring points therefore always differ.
  for (int i = 1; i < 100; ++i) parts.push_back(component<CurveLine>(i, (i % 7) * 3.0));
  EngineContext engine;
  // Each call fills a fresh argument list from parts, so pushing the 100 values is timed together
  // with the construction.
  auto call = [&] {
    Args args(kDetachedSpan, {});
    for (const Value& p : parts) args.push_positional(p);
    return element_record<CurveElem>().construct(engine, args);
  };
  auto once = call();
  // One trial call before timing proves that the benchmark measures a real curve: one move and 99
  // lines make 100 components. The test for failure comes first, so the cast is reached only when
  // there is a value. After SkipWithError the timed loop runs no passes.
  if (!once || static_cast<const CurveElem&>(*once->as_content().header).components.size() != 100)
    state.SkipWithError("curve call failed");
  for (auto _ : state) {
    auto v = call();
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_CurveHundredComponents)->Unit(benchmark::kMicrosecond);

void BM_ComputeFontMetrics(benchmark::State& state) {
  std::ifstream in(
      support::source_dir(
          "/orvel-library/tests/fixtures/fonts/latin-modern-math/latinmodern-math.otf"),
      std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<Font> font = Font::load(byte_vector(std::move(bytes)), 0, {});
  // This one must return and not just report the error, because the next statement dereferences
  // the font.
  if (!font) {
    state.SkipWithError("math font missing");
    return;
  }
  // Checks one constant up front, so that a run which failed to read the table is reported and not
  // timed as if it were a fast one.
  if (compute_font_metrics(*font).script_percent_scale_down != 70) state.SkipWithError("constants not read");
  for (auto _ : state) {
    MathConstants m = compute_font_metrics(*font);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_ComputeFontMetrics);

void BM_ResolveFontFamilies(benchmark::State& state) {
  // A default chain with no style lists linked to it, so the timing covers resolution when nothing
  // has been set by this benchmark.
  const StyleChain chain;
  if (resolve_font_families(chain).list.empty()) state.SkipWithError("no families");
  for (auto _ : state) {
    FontFamilies f = resolve_font_families(chain);
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_ResolveFontFamilies);

void BM_CurveEllipse(benchmark::State& state) {
  Size size{200 * kUnitsPerPt, 100 * kUnitsPerPt};
  if (curve_ellipse(size).items.size() != 5) state.SkipWithError("not a move and four cubics");
  for (auto _ : state) {
    // Makes the size opaque on each pass; otherwise the outline of a constant size could be
    // computed once and reused.
    benchmark::DoNotOptimize(size);
    Curve c = curve_ellipse(size);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_CurveEllipse);

}  // namespace
