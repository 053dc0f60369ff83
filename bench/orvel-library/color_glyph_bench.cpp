// Colour glyphs drawn from a COLR paint graph of twenty paints, with and
// without the memo, and the box of a dashed, stroked curve.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "orvel-library/layout/shape_bbox.h"
#include "orvel-library/text/color_glyph.h"
#include "orvel-utils/memo.h"
#include "support/test_paths.h"

using namespace orvel::library;

namespace {

Font colour_font() {
  std::ifstream in(
      support::source_dir("/orvel-library/tests/fixtures/fonts/generated/color-glyphs.ttf"),
      std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return *Font::load(byte_vector(std::move(bytes)), 0, {});
}

constexpr GlyphId kDeep = 17;  // five layers of translate, scale, glyph and solid paints

void BM_ColrGlyphUncached(benchmark::State& state) {
  Font font = colour_font();
  orvel::utils::set_memoization_enabled(false);
  for (auto _ : state) benchmark::DoNotOptimize(color_glyph_to_svg(font, kDeep));
  orvel::utils::set_memoization_enabled(true);
}
BENCHMARK(BM_ColrGlyphUncached)->Unit(benchmark::kMicrosecond);

void BM_ColrGlyphMemoHit(benchmark::State& state) {
  Font font = colour_font();
  color_glyph_to_svg(font, kDeep);
  for (auto _ : state) benchmark::DoNotOptimize(color_glyph_to_svg(font, kDeep));
}
BENCHMARK(BM_ColrGlyphMemoHit);

void BM_ShapeBboxDashedCurve(benchmark::State& state) {
  // 100 cubic segments winding across 500 pt, stroked 2 pt with round
  // joins and caps and a 3-2 pt dash.
  Shape shape;
  shape.geometry.kind = Geometry::Kind::Curve;
  auto& items = shape.geometry.curve.items;
  items.push_back({CurveItem::Kind::Move, {{0, 0}, {}, {}}});
  for (int i = 0; i < 100; ++i) {
    const double x = i * 5 * 127.0, up = (i % 2 ? 1 : -1) * 4 * 127.0;
    items.push_back({CurveItem::Kind::Cubic, {{x + 127, up}, {x + 4 * 127, up}, {x + 5 * 127, 0}}});
  }
  FixedStroke stroke;
  stroke.thickness = 2 * 127.0;
  stroke.join = LineJoin::Round;
  stroke.cap = LineCap::Round;
  DashPattern<double, double> dash;
  dash.array.push_back(3 * 127.0);
  dash.array.push_back(2 * 127.0);
  stroke.dash = dash;
  shape.stroke = stroke;
  for (auto _ : state) benchmark::DoNotOptimize(shape_bbox(shape, true));
}
BENCHMARK(BM_ShapeBboxDashedCurve)->Unit(benchmark::kMicrosecond);

}  // namespace
