// Element layouts on their own: a curve of a move and 100 segments, and
// the sample book's picture laid out with its image already loaded (the
// load is a memo hit, as on every attempt after the first).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../files_world.h"
#include "orvel-layout/image/image_layout.h"
#include "orvel-layout/shapes/curve.h"
#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/visualize/curve.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "support/test_paths.h"

namespace {

namespace lib = orvel::library;
using lib::Value;

// Aborts rather than returns, so no failing setup is ever timed. As it is `[[noreturn]]`, callers
// may dereference a result straight after their check.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "element layout benchmark: %s\n", why.c_str());
  std::abort();
}

// Coordinates are given in points and wrapped as an array of two lengths, the value form in which
// the curve components take a point.
Value point(double x, double y) {
  return lib::make_array({Value::length(lib::Length::pt(x)), Value::length(lib::Length::pt(y))});
}

// Builds one curve component through the constructor in E's element record, as a call from a
// document would, instead of filling its fields directly. The points become positional arguments
// in list order, so for a cubic the end point comes last.
template <class E>
Value component(std::initializer_list<Value> points) {
  lib::EngineContext engine;
  lib::Args args(lib::kDetachedSpan, {});
  for (const Value& p : points) args.push_positional(p);
  auto c = lib::element_record<E>().construct(engine, args);
  if (!c) fail("a curve component does not construct");
  return *c;
}

// A move, then lines and cubics in turn along a wave.
void BM_CurveLayoutHundredSegments(benchmark::State& state) {
  lib::EngineContext engine;
  lib::Args args(lib::kDetachedSpan, {});
  args.push_positional(component<lib::CurveMove>({point(0, 20)}));
  for (int i = 1; i <= 100; ++i) {
    // x grows by 2pt a step and ends at 200pt, inside the 300pt region; y cycles through 20, 24,
    // 28, 32 and 36pt. Odd steps are lines and even ones cubics, fifty of each: step 7 is a line
    // to (14, 28), step 10 a cubic ending at (20, 20).
    const double x = 2.0 * i, y = 20 + (i % 5) * 4.0;
    if (i % 2)
      args.push_positional(component<lib::CurveLine>({point(x, y)}));
    else
      args.push_positional(
          component<lib::CurveCubic>({point(x - 1.5, y - 6), point(x - 0.5, y + 6), point(x, y)}));
  }
  auto elem = lib::element_record<lib::CurveElem>().construct(engine, args);
  if (!elem) fail("the curve does not construct");
  const lib::ContentValue content{*elem};
  const lib::LayoutRegion region{{300 * lib::kUnitsPerPt, 500 * lib::kUnitsPerPt}, {false, false}};
  auto once = orvel::layout::lay_out_curve(content, engine, lib::Locator{}, lib::StyleChain(), region);
  // The move and the 100 segments make 101 items. The check keeps a curve that lost or merged
  // segments from being timed as if it were whole.
  if (!once || once->entries()[0].item.as_shape().geometry.curve.items.size() != 101)
    fail("the curve does not lay out into 101 items");
  for (auto _ : state) {
    auto frame = orvel::layout::lay_out_curve(content, engine, lib::Locator{}, lib::StyleChain(), region);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_CurveLayoutHundredSegments);

// `image("lighthouse.png", width: 60%)` (24 x 16) called from /main.orv,
// laid out once before timing so that its load is a memo hit.
void BM_ImageLayoutCachedImage(benchmark::State& state) {
  std::ifstream in(support::source_dir("/examples/the-salt-road/lighthouse.png"), std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as an empty string, so this one test covers both a missing
  // and an empty picture.
  if (png.empty())
    fail("no picture at " + support::source_dir("/examples/the-salt-road/lighthouse.png"));
  bench_files::FilesWorld world;
  world.add("/lighthouse.png", png);
  // The engine points at this wrapper and the wrapper at the world, so both must live until the
  // last layout.
  const orvel::utils::Tracked<lib::World> tracked(world);
  lib::EngineContext engine;
  engine.world = &tracked;
  const orvel::syntax::FileId main = bench_files::file_id("/main.orv");
  // The spans carry the id of /main.orv, which gives the relative path of the picture a file to
  // start from; the world holds the picture as /lighthouse.png.
  const lib::SpanBits arg = orvel::syntax::Span::from_number(main, 10).raw();
  lib::Args args(orvel::syntax::Span::from_number(main, 2).raw(), {});
  // The arguments are pushed as whole records so that they keep these spans. One without a name is
  // positional, and `width` is named; its ratio of 0.6 comes to 180pt in the 300pt region below.
  args.items.push_back(lib::Arg{std::nullopt, Value::str(lib::Str("lighthouse.png")), arg, arg});
  args.items.push_back(
      lib::Arg{lib::Str("width"), Value::ratio(lib::Ratio{0.6}), arg, arg});
  auto elem = lib::ImageElem::construct(engine, args);
  if (!elem) fail("the picture does not load: " + elem.error()[0].message.str());
  const lib::ContentValue content{*elem};
  const lib::LayoutRegion region{{300 * lib::kUnitsPerPt, 500 * lib::kUnitsPerPt}, {false, false}};
  auto once = orvel::layout::lay_out_image(content, engine, lib::Locator{}, lib::StyleChain(), region);
  if (!once) fail("the picture does not lay out: " + once.error()[0].message.str());
  for (auto _ : state) {
    auto frame = orvel::layout::lay_out_image(content, engine, lib::Locator{}, lib::StyleChain(), region);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_ImageLayoutCachedImage);

}  // namespace
