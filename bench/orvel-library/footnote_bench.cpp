// Footnote markers against a warm introspector: the number a footnote
// shows, read from the footnote counter at its location in a document of
// 200 notes, once the counter's sequence and the answers are cached (as in
// every layout pass after the first); and two helpers of the show rules.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/color_rgba8.h"
#include "orvel-library/introspection/document_introspector.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/measure_record.h"
#include "orvel-library/model/footnote.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-utils/hash.h"

using namespace orvel::library;

namespace {

void BM_FootnoteMarkerWarm(benchmark::State& state) {
  DocumentIntrospector::Builder b;
  std::vector<Value> notes;
  for (uint64_t i = 0; i < 200; ++i) {
    EngineContext engine;
    Args args(kDetachedSpan, {});
    args.push_positional(text_element_content(Str("A note on the road " + std::to_string(i))));
    auto made = element_record<FootnoteElem>().construct(engine, args);
    if (!made) {
      state.SkipWithError("footnote call failed");
      return;
    }
    Value note = *made;
    const Location at{Hash128{1000 + i, 0x666e6fULL}};
    make_content_unique(note)->location = at;
    b.start(note, PagedPosition{1 + i / 10, 0, static_cast<double>(i % 10)});
    b.end(at, Hash128{i, 1});
    notes.push_back(note);
  }
  for (int p = 0; p < 20; ++p) b.page(std::nullopt, Value::none());
  Rc<DocumentIntrospector> doc = b.finish();
  orvel::utils::AnswerCache answers;
  const TrackedIntrospector tracked(*doc, &answers);
  EngineContext engine;
  engine.introspector = &tracked;
  const StyleChain styles;
  const Value& note = notes[149];
  auto once = footnote_marker_content(note, engine, styles);
  std::string text;
  if (once) content_plain_text(*once, text);
  if (text != "150") state.SkipWithError(("marker reads " + text).c_str());
  for (auto _ : state) {
    auto v = footnote_marker_content(note, engine, styles);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_FootnoteMarkerWarm);

// Two of the rules' shared helpers: a colour packed as four bytes (an RGB
// colour, so no grey broadcast or hue wrap), and the hash of a measured
// element's convergence record.
void BM_ColorToRgba8(benchmark::State& state) {
  Color c;
  c.process = {ColorSpace::Rgb, {0.25f, 0.5f, 0.75f, 1.0f}};
  if (color_to_rgba8(c) != 0xffbf8040u) state.SkipWithError("wrong bytes");
  for (auto _ : state) {
    benchmark::DoNotOptimize(c);
    uint32_t v = color_to_rgba8(c);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_ColorToRgba8);

void BM_MeasureIntrospectionHash(benchmark::State& state) {
  const MeasureIntrospection record(Hash128{0x1234, 0x5678}, Hash128{0x9abc, 0xdef0}, 55, 66);
  Hasher first;
  record.hash(first);
  if (first.finish().is_zero()) state.SkipWithError("no hash");
  for (auto _ : state) {
    Hasher h;
    record.hash(h);
    benchmark::DoNotOptimize(h.finish());
  }
}
BENCHMARK(BM_MeasureIntrospectionHash);

}  // namespace
