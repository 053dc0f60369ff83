// Lengths, strokes, the line element and the image element's hash: an em
// length resolved through a ten-list chain, a stroke cast from a
// three-key dictionary, a fold with the outer stroke and the fix, a `line`
// call with three named arguments, and the hash of an image element over a
// large file (its bytes hashed once, whatever their size).
#include <benchmark/benchmark.h>

#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/style_chain.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/visualize/image/image_elem.h"
#include "orvel-library/visualize/line.h"
#include "orvel-library/visualize/stroke.h"
#include "orvel-utils/hash.h"

using namespace orvel::library;

namespace {

Styles text_set(const char* name, Value v) {
  EngineContext engine;
  Args args(kDetachedSpan, {});
  args.push_named(Str(name), std::move(v));
  auto styles = element_record<TextElem>().set(engine, args);
  return styles ? *styles : Styles();
}

// The size is set in the outermost list; the nine inner ones set tracking.
void BM_ResolveLengthTenListChain(benchmark::State& state) {
  std::vector<Styles> lists;
  lists.push_back(text_set("size", Value::length(Length::pt(12))));
  for (int i = 1; i < 10; ++i) lists.push_back(text_set("tracking", Value::length(Length::pt(i))));
  std::vector<StyleChain> links;
  links.reserve(10);
  links.emplace_back(lists[0]);
  for (int i = 1; i < 10; ++i) links.push_back(links.back().chain(lists[i]));
  const StyleChain& chain = links.back();
  const Length l{2 * kUnitsPerPt, 1.5};
  if (resolve_length(l, chain) != 20 * kUnitsPerPt) state.SkipWithError("size not read through the chain");
  for (auto _ : state) {
    benchmark::DoNotOptimize(l);
    double r = resolve_length(l, chain);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ResolveLengthTenListChain);

// (paint: red, thickness: 2pt, cap: "round")
void BM_CastStrokeThreeKeyDict(benchmark::State& state) {
  Color red;
  red.process = {ColorSpace::Rgb, {1, 0, 0, 1}};
  OrderedMap<Value> map;
  map.insert(Str("paint"), Value::color(red));
  map.insert(Str("thickness"), Value::length(Length::pt(2)));
  map.insert(Str("cap"), Value::str(Str("round")));
  const Value dict = make_dict(std::move(map));
  auto once = cast_stroke(dict);
  if (!once || !once->cap.custom || *once->cap.custom != LineCap::Round) state.SkipWithError("cast failed");
  for (auto _ : state) {
    auto s = cast_stroke(dict);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_CastStrokeThreeKeyDict);

void BM_FoldFixStroke(benchmark::State& state) {
  AbsStroke inner;
  inner.thickness = Smart<double>::of(2 * kUnitsPerPt);
  AbsStroke outer;
  outer.paint = Smart<Paint>::of(Paint::black());
  outer.cap = Smart<LineCap>::of(LineCap::Round);
  outer.thickness = Smart<double>::of(1 * kUnitsPerPt);
  const FixedStroke once = fix_stroke(fold_stroke(inner, outer));
  if (once.thickness != 2 * kUnitsPerPt || once.cap != LineCap::Round) state.SkipWithError("fold lost a part");
  for (auto _ : state) {
    benchmark::DoNotOptimize(inner);
    FixedStroke f = fix_stroke(fold_stroke(inner, outer));
    benchmark::DoNotOptimize(f);
  }
}
BENCHMARK(BM_FoldFixStroke);

// line(length: 4cm, angle: 30deg, stroke: 2pt)
void BM_LineCallThreeNamed(benchmark::State& state) {
  EngineContext engine;
  auto call = [&] {
    Args args(kDetachedSpan, {});
    args.push_named(Str("length"), Value::length(Length::pt(113)));
    args.push_named(Str("angle"), Value::angle(Angle{0.5236}));
    args.push_named(Str("stroke"), Value::length(Length::pt(2)));
    return element_record<LineElem>().construct(engine, args);
  };
  auto once = call();
  if (!once || !once->is(ValueKind::Content)) state.SkipWithError("line call failed");
  for (auto _ : state) {
    auto v = call();
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_LineCallThreeNamed);

// An image element over 1 KiB or 8 MiB of bytes with a width and
// alternative text: the two take the same time.
void BM_HashImageElem(benchmark::State& state) {
  EngineContext engine;
  Args args(kDetachedSpan, {});
  args.push_positional(Value::bytes(byte_vector(std::vector<uint8_t>(static_cast<size_t>(state.range(0)), 0x5a))));
  args.push_named(Str("width"), Value::length(Length::pt(100)));
  args.push_named(Str("alt"), Value::str(Str("A picture of the coast")));
  auto elem = element_record<ImageElem>().construct(engine, args);
  if (!elem) {
    state.SkipWithError("image call failed");
    return;
  }
  const ContentHeader& header = *elem->as_content().header;
  auto hash = [&] {
    orvel::utils::Hasher h;
    ImageElem::hash(header, h);
    return h.finish();
  };
  if (hash() != hash()) state.SkipWithError("hash not stable");
  for (auto _ : state) {
    Hash128 v = hash();
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_HashImageElem)->Arg(1 << 10)->Arg(8 << 20);

}  // namespace
