// Rectangle backgrounds and frame hashing on their hot paths: the uniform
// square outline (one rectangle), a rounded outline whose sides differ in
// width (one filled band), and the hash of a frame of 100 shapes with its
// cached list hash reset before each run.
#include <benchmark/benchmark.h>

#include "orvel-layout/shapes/frame_hash.h"
#include "orvel-layout/shapes/rect_background.h"

namespace {

namespace lib = orvel::library;
using orvel::layout::frame_hash;
using orvel::layout::rect_background_shapes;

constexpr double kPt = 127;

lib::FixedStroke stroke(double pt) {
  lib::FixedStroke s;
  s.thickness = pt * kPt;
  return s;
}

void BM_RectBackgroundUniform(benchmark::State& state) {
  const lib::Sides<std::optional<lib::FixedStroke>> strokes =
      lib::Sides<std::optional<lib::FixedStroke>>::splat(stroke(1));
  const std::optional<lib::Paint> fill = lib::Paint::black();
  for (auto _ : state) {
    auto shapes = rect_background_shapes({100 * kPt, 40 * kPt}, {}, fill, strokes);
    benchmark::DoNotOptimize(shapes);
  }
}
BENCHMARK(BM_RectBackgroundUniform);

void BM_RectBackgroundRoundedBand(benchmark::State& state) {
  const lib::Sides<std::optional<lib::FixedStroke>> strokes{stroke(2), stroke(4), stroke(2),
                                                            stroke(4)};
  const auto radius = lib::Corners<lib::AbsRel>::splat(lib::AbsRel{5 * kPt, 0});
  const std::optional<lib::Paint> fill = lib::Paint::black();
  for (auto _ : state) {
    auto shapes = rect_background_shapes({100 * kPt, 40 * kPt}, radius, fill, strokes);
    benchmark::DoNotOptimize(shapes);
  }
}
BENCHMARK(BM_RectBackgroundRoundedBand);

void BM_FrameHash100Items(benchmark::State& state) {
  lib::Frame frame(lib::Size{400 * kPt, 600 * kPt});
  for (int i = 0; i < 100; ++i) {
    auto shape = lib::make_rc<lib::Shape>();
    shape->geometry.kind = lib::Geometry::Kind::Rect;
    shape->geometry.rect = {10 * kPt, 5 * kPt};
    shape->fill = lib::Paint::black();
    shape->stroke = stroke(1);
    lib::push_frame_item(frame, {static_cast<double>(i) * kPt, 0}, lib::FrameItem::shape(shape));
  }
  for (auto _ : state) {
    frame.items_mut();  // clears the cached list hash
    benchmark::DoNotOptimize(frame_hash(frame));
  }
}
BENCHMARK(BM_FrameHash100Items);

}  // namespace
