// The novel's shapes and picture laid out alone, element by element, as one
// layout attempt meets them: its 30 chapter-opening rules (a 38 % line of
// 0.5 pt), 60 scene-break ornaments (two 0.35 in rules of 0.4 pt and a
// 3.2 pt black square turned 45°) and the sample book's picture in its
// block of 60 % of the 4.1 × 7 in text area. Cold empties the memo before
// each attempt, so every turned square's body is laid out and the picture
// is loaded again; warm keeps it, as an attempt after an unchanged one
// finds it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "../files_world.h"
#include "orvel-layout/flow/region.h"
#include "orvel-layout/image/image_layout.h"
#include "orvel-layout/rules/paged_show_rules.h"
#include "orvel-layout/shapes/line.h"
#include "orvel-layout/transform/transform.h"
#include "orvel-library/foundations/args.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native_show_rules.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/layout/transform.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-library/visualize/line.h"
#include "orvel-library/visualize/shape.h"
#include "orvel-realize/realize.h"
#include "orvel-utils/memo.h"
#include "support/test_paths.h"

namespace {

namespace lib = orvel::library;
namespace layout = orvel::layout;
using lib::Value;

constexpr double kNovelInch = 72;

[[noreturn]] void novel_shapes_fail(const std::string& why) {
  std::fprintf(stderr, "novel shapes layout benchmark: %s\n", why.c_str());
  std::abort();
}

Value novel_shapes_pt(double v) { return Value::length(lib::Length::pt(v)); }

const lib::Routines& novel_shape_routines() {
  static const lib::Routines r = [] {
    lib::Routines out;
    out.realize = &orvel::realize::realize;
    layout::install_layout_routines(out);
    return out;
  }();
  return r;
}

// The picture as the one file, and a library of the paged show rules alone:
// the shapes need no definitions, only their blocks.
class PictureWorld final : public lib::World {
 public:
  PictureWorld() {
    std::ifstream in(support::source_dir("/examples/the-salt-road/lighthouse.png"),
                     std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (png.empty())
      novel_shapes_fail("no picture at " +
                        support::source_dir("/examples/the-salt-road/lighthouse.png"));
    picture_ = bench_files::bytes_of(png);
  }
  lib::SourceAnswer source(orvel::syntax::FileId) const override {
    return support::err(lib::FileError{lib::FileError::Kind::NotFound, "/", {}, {}});
  }
  lib::FileAnswer file(orvel::syntax::FileId id) const override {
    if (id == bench_files::file_id("/lighthouse.png")) return picture_;
    return World::file(id);
  }
  const lib::Library& library() const override {
    static const lib::NativeShowRules rules = [] {
      lib::NativeShowRules r;
      for (const lib::NativeShowRule& rule : layout::paged_show_rules())
        r.add(*rule.element, rule.target, rule.rule);
      return r;
    }();
    static const lib::Library shapes_only = [] {
      lib::Library l = lib::make_library(lib::new_module("global", lib::Scope()),
                                         lib::new_module("math", lib::Scope()));
      l.show_rules = &rules;
      return l;
    }();
    return shapes_only;
  }

 private:
  lib::Rc<lib::ByteSource> picture_;
};

// An engine over that world with the real realization and layouts, as a
// compile runs them.
struct NovelShapesEngine {
  NovelShapesEngine() : tracked_world(world), tracked_sink(sink), tracked_route(route) {
    engine.routines = &novel_shape_routines();
    engine.world = &tracked_world;
    engine.sink = &tracked_sink;
    engine.route = &tracked_route;
  }

  template <class E>
  Value construct(lib::Args args) {
    auto v = lib::element_record<E>().construct(engine, args);
    if (!v) novel_shapes_fail("an element does not construct: " + v.error()[0].message.str());
    return *v;
  }

  PictureWorld world;
  lib::DiagnosticSink sink;
  lib::NestingRoute route;
  orvel::utils::Tracked<lib::World> tracked_world;
  orvel::utils::TrackedMut<lib::DiagnosticSink> tracked_sink;
  orvel::utils::Tracked<lib::NestingRoute> tracked_route;
  lib::EngineContext engine;
};

struct NovelShapes {
  explicit NovelShapes(NovelShapesEngine& e) {
    lib::Args chapter(lib::kDetachedSpan, {});
    chapter.push_named(lib::Str("length"), Value::ratio(lib::Ratio{0.38}));
    chapter.push_named(lib::Str("stroke"), novel_shapes_pt(0.5));
    chapter_rule = e.construct<lib::LineElem>(std::move(chapter));

    lib::Args scene(lib::kDetachedSpan, {});
    scene.push_named(lib::Str("length"), novel_shapes_pt(0.35 * kNovelInch));
    scene.push_named(lib::Str("stroke"), novel_shapes_pt(0.4));
    scene_rule = e.construct<lib::LineElem>(std::move(scene));

    lib::Args square(lib::kDetachedSpan, {});
    square.push_named(lib::Str("size"), novel_shapes_pt(3.2));
    square.push_named(lib::Str("fill"), Value::color(lib::Color{}));
    square.push_named(lib::Str("stroke"), Value::none());
    lib::Args turn(lib::kDetachedSpan, {});
    turn.push_positional(Value::angle(lib::Angle{0.7853981633974483}));
    turn.push_positional(e.construct<lib::SquareElem>(std::move(square)));
    diamond = e.construct<lib::RotateElem>(std::move(turn));

    // Called from /main.orv, whose folder holds the picture.
    const orvel::syntax::FileId main = bench_files::file_id("/main.orv");
    const lib::SpanBits arg = orvel::syntax::Span::from_number(main, 10).raw();
    lib::Args image(orvel::syntax::Span::from_number(main, 2).raw(), {});
    image.items.push_back(lib::Arg{std::nullopt, Value::str(lib::Str("lighthouse.png")), arg, arg});
    image.items.push_back(lib::Arg{lib::Str("width"), Value::ratio(lib::Ratio{0.6}), arg, arg});
    auto elem = lib::ImageElem::construct(e.engine, image);
    if (!elem) novel_shapes_fail("the picture does not load: " + elem.error()[0].message.str());
    picture = *elem;
  }

  Value chapter_rule, scene_rule, diamond, picture;
};

const lib::LayoutRegion kNovelTextArea{{4.1 * kNovelInch * lib::kUnitsPerPt, 7 * kNovelInch * lib::kUnitsPerPt},
                                  {false, false}};
// The picture's block: its width set, so the region expands on x.
const lib::LayoutRegion kNovelPictureBlock{
    {0.6 * 4.1 * kNovelInch * lib::kUnitsPerPt, 7 * kNovelInch * lib::kUnitsPerPt}, {true, false}};

template <class T>
void keep_novel_shape(const layout::SourceResult<T>& r) {
  if (!r) novel_shapes_fail("a shape does not lay out: " + r.error()[0].message.str());
  benchmark::DoNotOptimize(r);
}

// One attempt's shapes in document order: a chapter rule, then two scene
// breaks of rule, diamond, rule, thirty times; the picture last.
void lay_out_novel_shapes(NovelShapesEngine& e, const NovelShapes& s) {
  const lib::StyleChain styles;
  for (int chapter = 0; chapter < 30; ++chapter) {
    keep_novel_shape(layout::lay_out_line(lib::ContentValue{s.chapter_rule}, e.engine, lib::Locator{}, styles,
                              kNovelTextArea));
    for (int scene = 0; scene < 2; ++scene) {
      keep_novel_shape(layout::lay_out_line(lib::ContentValue{s.scene_rule}, e.engine, lib::Locator{}, styles,
                                kNovelTextArea));
      keep_novel_shape(layout::lay_out_rotate(lib::ContentValue{s.diamond}, e.engine, lib::Locator{}, styles,
                                  kNovelTextArea));
      keep_novel_shape(layout::lay_out_line(lib::ContentValue{s.scene_rule}, e.engine, lib::Locator{}, styles,
                                kNovelTextArea));
    }
  }
  keep_novel_shape(layout::lay_out_image(lib::ContentValue{s.picture}, e.engine, lib::Locator{}, styles,
                             kNovelPictureBlock));
}

// The sizes the document's shapes take, checked once so that a layout that
// stops drawing them cannot pass for a fast one.
void expect_novel_shape_sizes(NovelShapesEngine& e, const NovelShapes& s) {
  const lib::StyleChain styles;
  auto expect_width = [](const layout::SourceResult<lib::Frame>& f, double width_pt,
                         const char* what) {
    if (!f || f->entries().empty() || std::abs(f->size.x / lib::kUnitsPerPt - width_pt) > 1e-6)
      novel_shapes_fail(std::string(what) + " is not laid out at its width");
  };
  expect_width(layout::lay_out_line(lib::ContentValue{s.chapter_rule}, e.engine, lib::Locator{},
                                    styles, kNovelTextArea),
               0.38 * 4.1 * kNovelInch, "the chapter rule");
  expect_width(layout::lay_out_rotate(lib::ContentValue{s.diamond}, e.engine, lib::Locator{},
                                      styles, kNovelTextArea),
               3.2, "the diamond");
  expect_width(layout::lay_out_image(lib::ContentValue{s.picture}, e.engine, lib::Locator{},
                                     styles, kNovelPictureBlock),
               0.6 * 4.1 * kNovelInch, "the picture");
}

void BM_NovelShapesLayoutCold(benchmark::State& state) {
  NovelShapesEngine e;
  const NovelShapes shapes(e);
  expect_novel_shape_sizes(e, shapes);
  for (auto _ : state) {
    state.PauseTiming();
    orvel::utils::memo_evict(0);
    state.ResumeTiming();
    lay_out_novel_shapes(e, shapes);
  }
}
BENCHMARK(BM_NovelShapesLayoutCold)->Unit(benchmark::kMicrosecond);

void BM_NovelShapesLayoutWarm(benchmark::State& state) {
  NovelShapesEngine e;
  const NovelShapes shapes(e);
  lay_out_novel_shapes(e, shapes);
  for (auto _ : state) lay_out_novel_shapes(e, shapes);
}
BENCHMARK(BM_NovelShapesLayoutWarm)->Unit(benchmark::kMicrosecond);

}  // namespace
