// Speed of the SVG paint servers: a page of 100 shapes sharing 10 linear
// gradients, one conic gradient's definition (360 wedges), and the stops
// of an 8-stop Oklab gradient with its added ones.
#include <benchmark/benchmark.h>

#include "orvel-library/layout/paged_document.h"
#include "orvel-library/visualize/color.h"
#include "orvel-svg/paint_servers.h"
#include "orvel-svg/render.h"
#include "orvel-svg/shapes.h"

namespace orvel::svg {
namespace {

// Gradients and shapes are built once per benchmark, ahead of the state loops, so the loops time
// the export calls. gradient() makes the records, with stop colours from oklab_of(). The page
// benchmark shares ten of them among its shapes and renders whole pages, the conic one drives the
// fill, definition and wedge writers directly, and the last asks for the written stops alone.
// Lengths are given as multiples of kPt.
constexpr double kPt = 127.0;

library::Color oklab_of(float r, float g, float b) {
  library::Color c;
  c.process = library::color_to_oklab({library::ColorSpace::Rgb, {r, g, b, 1}});
  return c;
}

// Offsets run evenly from 0 to 1, so stops must be at least 2: with one, t would be 0 / 0. Three
// stops give 0, 0.5 and 1, with blue going 0, 1, 0.
library::Rc<library::GradientRecord> gradient(library::GradientRecord::Kind kind, int stops, double angle) {
  auto g = utils::make_rc<library::GradientRecord>();
  g->kind = kind;
  g->angle = {angle};
  for (int i = 0; i < stops; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(stops - 1);
    g->stops.push_back({oklab_of(t, 1 - t, (i % 2) ? 1.0f : 0.0f), {static_cast<double>(t)}});
  }
  return g;
}

void BM_SharedLinearGradientsPage(benchmark::State& state) {
  std::vector<library::Paint> paints;
  for (int i = 0; i < 10; ++i) paints.emplace_back(gradient(library::GradientRecord::Kind::Linear, 2, 0.3 * i));
  library::Frame frame({400 * kPt, 600 * kPt});
  for (int i = 0; i < 100; ++i) {
    auto s = utils::make_rc<library::Shape>();
    s->geometry.kind = library::Geometry::Kind::Rect;
    s->geometry.rect = {30 * kPt, 20 * kPt};
    s->fill = paints[i % 10];
    // Shape 37 lands in column 7 and row 3, at x = 280 and y = 90 times kPt. The paint goes by
    // column too, so each gradient fills the ten shapes below one another.
    library::push_frame_item(frame, {(i % 10) * 40 * kPt, (i / 10) * 30 * kPt}, library::FrameItem::shape(s));
  }
  library::Page page;
  page.frame = frame;
  for (auto _ : state) benchmark::DoNotOptimize(render_svg_page(page));
}
BENCHMARK(BM_SharedLinearGradientsPage)->Unit(benchmark::kMicrosecond);

void BM_ConicDefinition(benchmark::State& state) {
  const library::Paint conic(gradient(library::GradientRecord::Kind::Conic, 3, 0));
  library::Shape shape;
  shape.geometry.kind = library::Geometry::Kind::Rect;
  shape.geometry.rect = {30 * kPt, 20 * kPt};
  shape.fill = conic;
  for (auto _ : state) {
    SvgExportState s;
    XmlWriter w(64 * 1024);
    // The fill is written as the attributes of a shape's start tag.
    w.start("path");
    write_fill(s, w, conic, library::FillRule::NonZero, 1.5, paint_transform({}, conic, shape, false));
    w.end();
    // Both writers get only s and w, so they must follow write_fill, the one call that is handed
    // the paint.
    write_gradient_defs(s, w);
    write_conic_wedges(s, w);
    benchmark::DoNotOptimize(std::move(w).finish());
  }
}
BENCHMARK(BM_ConicDefinition)->Unit(benchmark::kMicrosecond);

void BM_EightStopOklabStops(benchmark::State& state) {
  auto g = gradient(library::GradientRecord::Kind::Linear, 8, 0);
  for (auto _ : state) benchmark::DoNotOptimize(written_stops(*g));
}
BENCHMARK(BM_EightStopOklabStops)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvel::svg
