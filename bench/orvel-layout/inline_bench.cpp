// Inline layout: configuring and collecting a paragraph, the frame
// modifiers, run shaping with EB Garamond over the sample book's English,
// the plan memo, slices, the cached hyphen and the shaping pass; whole
// paragraphs, committed lines and an evading underline; the novel's 2,500
// paragraphs on the worker pool; the sample book's flow cold and after a
// one-paragraph edit, which the paragraph memo answers but for that one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "orvel-layout/flow/paragraph.h"
#include "orvel-layout/flow/region.h"
#include "orvel-layout/inline/box.h"
#include "orvel-layout/inline/collect.h"
#include "orvel-layout/inline/commit.h"
#include "orvel-layout/inline/line.h"
#include "orvel-layout/inline/modifiers.h"
#include "orvel-layout/inline/paragraph.h"
#include "orvel-layout/inline/prepare.h"
#include "orvel-layout/inline/shape.h"
#include "orvel-layout/inline/slice.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/par.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/text/space.h"
#include "orvel-library/text/text_decoration.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/parallel.h"
#include "stand_in_engine.h"
#include "support/test_paths.h"

using namespace orvel::library;
using namespace orvel::layout;

namespace {

constexpr uint32_t kLatn = 0x4C61746E;  // the shaper's script tag "Latn"

class GaramondWorld final : public World {
 public:
  GaramondWorld() {
    const std::string path = std::string(LW_BOOK_FONT_DIR) + "/EBGaramond_400Regular.ttf";
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    Rc<ByteSource> data = byte_vector(std::move(bytes));
    FontInfo info;
    info.family = "EB Garamond";
    info.coverage = Coverage::from_ranges({{0x20, 0x24F}, {0x2000, 0x206F}});
    std::optional<Font> font = Font::load(data, 0, info);
    support::expect(font.has_value(), "EB Garamond from the book fonts (run scripts/setup)");
    font_ = *font;
    book_ = FontBook::build({info});
  }
  SourceAnswer source(orvel::syntax::FileId) const override {
    return support::err(FileError{FileError::Kind::NotFound, "/", {}, {}});
  }
  const FontBook& font_book() const override { return *book_; }
  const Library& library() const override { return no_files_.library(); }
  std::optional<Font> font(size_t i) const override {
    if (i != 0) return std::nullopt;
    return font_;
  }

 private:
  std::optional<Font> font_;
  Rc<const FontBook> book_;
  orvel::bench::NoFilesWorld no_files_;
};

struct Bench {
  Bench() : tracked_world(world), tracked_sink(sink) {
    engine.world = &tracked_world;
    engine.sink = &tracked_sink;
    FontList list;
    list.push_back(FontFamily{Str("eb garamond"), std::nullopt});
    styles.push_back(Style(text_property(text_field::kFont, list)));
  }
  GaramondWorld world;
  DiagnosticSink sink;
  orvel::utils::Tracked<World> tracked_world;
  orvel::utils::TrackedMut<DiagnosticSink> tracked_sink;
  EngineContext engine;
  Styles styles;
};

Bench& bench() {
  static Bench* b = new Bench();
  return *b;
}

// The paragraphs of the sample book's chapters, one per blank line.
std::vector<std::string> novel_paragraphs() {
  std::vector<std::string> out;
  std::vector<std::filesystem::path> files;
  for (const auto& e :
       std::filesystem::directory_iterator(support::source_dir("/examples/the-salt-road/chapters")))
    files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    std::ifstream in(f);
    std::string line, para;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') {
        if (!para.empty()) out.push_back(para);
        para.clear();
        continue;
      }
      if (!para.empty()) para += ' ';
      para += line;
    }
    if (!para.empty()) out.push_back(para);
  }
  return out;
}

std::string first_words(const std::string& text, size_t words) {
  size_t n = 0, i = 0;
  for (; i < text.size() && n < words; ++i)
    if (text[i] == ' ') ++n;
  return text.substr(0, i);
}

std::string long_paragraph(size_t min_bytes) {
  std::string all;
  for (const std::string& p : novel_paragraphs()) {
    if (!all.empty()) all += ' ';
    all += p;
    if (all.size() >= min_bytes) break;
  }
  return all;
}

// Forty words in three style groups: each word a text child, each space a
// space child.
struct FortyWords {
  Styles a, b, c;
  StyleChain ca, cb, cc;
  std::deque<Value> contents;  // what the children point at
  std::vector<ContentStylePair> children;
  FortyWords() {
    a = bench().styles;
    b = bench().styles;
    b.push_back(Style(text_property(text_field::kWeight, FontWeight{700})));
    c = bench().styles;
    c.push_back(Style(text_property(text_field::kStyle, FontStyle::Italic)));
    ca = StyleChain(a);
    cb = StyleChain(b);
    cc = StyleChain(c);
    std::istringstream words(first_words(long_paragraph(400), 40));
    std::string w;
    size_t i = 0;
    while (words >> w) {
      const StyleChain& chain = i < 14 ? ca : i < 27 ? cb : cc;
      contents.push_back(text_element_content(Str(w)));
      children.push_back(ContentStylePair{&contents.back(), chain});
      contents.push_back(make_content(SpaceElem{}));
      children.push_back(ContentStylePair{&contents.back(), chain});
      ++i;
    }
  }
};

void BM_ConfigureParagraph40Words(benchmark::State& state) {
  FortyWords p;
  StyleChain par(bench().styles);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        configure_paragraph(p.children, par, ParagraphPosition::AfterParagraph, {}));
}
BENCHMARK(BM_ConfigureParagraph40Words);

void BM_CollectParagraph40Words(benchmark::State& state) {
  FortyWords p;
  StyleChain par(bench().styles);
  ParagraphConfig config = configure_paragraph(p.children, par, ParagraphPosition::AfterParagraph, {});
  for (auto _ : state) {
    SplitLocator locator;
    benchmark::DoNotOptimize(
        collect_inline_items(p.children, bench().engine, locator, config, Size{300 * 127, 1e6}));
  }
}
BENCHMARK(BM_CollectParagraph40Words);

void BM_ApplyLinkAndHideWithoutModifiers(benchmark::State& state) {
  Frame frame(Size{10, 10});
  push_frame_item(frame, Point{}, FrameItem::shape(make_rc<Shape>()));
  LinkAndHide none;
  for (auto _ : state) {
    apply_link_and_hide(frame, none, std::nullopt);
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_ApplyLinkAndHideWithoutModifiers);

// A box with a 5pt inset and a 1pt stroke on every side around a body of
// one stand-in line (the body's layout is the flow's memoized single frame,
// so after the first run it is a memo hit).
void BM_LayOutInlineBoxInsetStroke(benchmark::State& state) {
  orvel::bench::StandInEngine e(&orvel::bench::one_line_paragraph<60>);
  BoxElem b;
  b.body = OptionalContent(ContentValue{orvel::bench::paragraph("a b c")});
  b.inset = SidesRel::splat(OptRel{Rel{Length::pt(5), {}}});
  LengthStroke stroke;
  stroke.paint = Smart<Paint>::of(Paint::black());
  stroke.thickness = Smart<Length>::of(Length::pt(1));
  b.stroke = SidesStroke::splat(SideStroke::of(stroke));
  const Value box = make_content(std::move(b));
  const StyleChain styles;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        lay_out_inline_box(box, e.engine, Locator{}, styles, Size{300 * 127.0, 200 * 127.0}));
}
BENCHMARK(BM_LayOutInlineBoxInsetStroke);

void BM_ShapeRun(benchmark::State& state) {
  std::string text = long_paragraph(2000);
  StyleChain chain(bench().styles);
  Rc<FontTable> fonts = make_rc<FontTable>();
  size_t glyphs = 0;
  for (auto _ : state) {
    ShapedText t = shape_run(bench().engine, fonts, 0, text, chain, Dir::Ltr, Lang{}, std::nullopt);
    glyphs += t.glyph_count();
    benchmark::DoNotOptimize(t);
  }
  state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapeRun);

void BM_ShapePlanMemoHit(benchmark::State& state) {
  Rc<const FontInstance> font =
      font_instance_cached(*bench().world.font(0), FontVariant{}, 11 * 127, FontVariations{});
  std::vector<ShapingFeature> features;
  benchmark::DoNotOptimize(shape_text_memo(*font, Dir::Ltr, kLatn, "en", features));
  for (auto _ : state)
    benchmark::DoNotOptimize(shape_text_memo(*font, Dir::Ltr, kLatn, "en", features));
}
BENCHMARK(BM_ShapePlanMemoHit);

struct Prepared {
  ParagraphConfig config;
  Preparation prep;
  explicit Prepared(const std::string& text, ParagraphConfig with = {}) : config(with) {
    Collection c;
    StyleChain chain(bench().styles);
    push_par_text(c, text, chain);
    prep = prepare_paragraph_text(bench().engine, config, std::move(c.text), c.segments, {});
  }
};

void BM_ReshapeSliceBorrowing(benchmark::State& state) {
  static const std::string text = long_paragraph(240);
  Prepared p(text);
  size_t cut = text.find(' ', 40) + 1, end = text.find(' ', 120) + 1;
  std::vector<LineItem> items;
  std::optional<ShapedText> fallback;
  for (auto _ : state) {
    items.clear();
    reshape_slice(bench().engine, p.prep, cut, end, {end, end}, items, fallback, false);
    benchmark::DoNotOptimize(items);
  }
}
BENCHMARK(BM_ReshapeSliceBorrowing);

void BM_ShapeHyphenCached(benchmark::State& state) {
  static const std::string text = long_paragraph(240);
  Prepared p(text);
  const ShapedText& like = *p.prep.items[0].item.as_text();
  benchmark::DoNotOptimize(shape_hyphen(bench().engine, p.prep, true, like, true, 10));
  for (auto _ : state)
    benchmark::DoNotOptimize(shape_hyphen(bench().engine, p.prep, true, like, true, 10));
}
BENCHMARK(BM_ShapeHyphenCached);

void BM_ShapingPass240Bytes(benchmark::State& state) {
  static const std::string text = long_paragraph(240).substr(0, 240);
  for (auto _ : state) {
    Prepared p(text);
    benchmark::DoNotOptimize(p.prep);
  }
}
BENCHMARK(BM_ShapingPass240Bytes);

// Every paragraph of the sample novel through the shaping pass; prints the
// plans built and the plan memo's hit rate.
void BM_ShapeNovel(benchmark::State& state) {
  static const std::vector<std::string> paragraphs = novel_paragraphs();
  size_t lookups_before = shape_plan_lookups(), built_before = shape_plans_built();
  for (auto _ : state)
    for (const std::string& text : paragraphs) {
      Prepared p(text);
      benchmark::DoNotOptimize(p.prep);
    }
  double lookups = static_cast<double>(shape_plan_lookups() - lookups_before);
  double built = static_cast<double>(shape_plans_built() - built_before);
  state.counters["plans_built"] = static_cast<double>(shape_plans_built());
  state.counters["hit_rate"] = lookups > 0 ? 1 - built / lookups : 1;
}
BENCHMARK(BM_ShapeNovel)->Unit(benchmark::kMillisecond);

// Forty-word justified paragraphs of the sample novel at 11pt on a 4.5in
// measure, hyphenated in English; prints the lines built, and the candidates
// measured without building, per paragraph.
// One iteration is one paragraph (the twenty in turn), so the time shown is
// per paragraph.
ParagraphConfig breaking_config(bool optimized) {
  ParagraphConfig config;
  config.justify = true;
  config.linebreaks = optimized ? 1 : 0;
  config.hyphenate = 1;
  config.lang = Lang{};
  config.font_size = 11 * 127.0;
  return config;
}

std::vector<std::unique_ptr<Prepared>> prepared_novel_paragraphs(const ParagraphConfig& config) {
  std::vector<std::unique_ptr<Prepared>> paragraphs;
  for (const std::string& p : novel_paragraphs()) {
    if (std::count(p.begin(), p.end(), ' ') < 40) continue;
    paragraphs.push_back(std::make_unique<Prepared>(first_words(p, 40), config));
    if (paragraphs.size() == 20) break;
  }
  return paragraphs;
}

// A prepared paragraph keeps the opportunities its first breaking found;
// the "Unseen" forms give every breaking a fresh memory, as the first
// breaking of a paragraph has.
template <bool kOptimized, bool kUnseen>
void BM_BreakParagraph(benchmark::State& state) {
  const auto paragraphs = prepared_novel_paragraphs(breaking_config(kOptimized));
  const double measure = 4.5 * 72 * 127.0;
  const size_t built_before = build_line_calls(), measured_before = line_width_calls();
  size_t broken = 0;
  for (auto _ : state) {
    const auto& p = paragraphs[broken++ % paragraphs.size()];
    if constexpr (kUnseen) p->prep.opportunities = std::make_shared<OpportunityMemo>();
    benchmark::DoNotOptimize(break_into_lines(bench().engine, p->prep, measure));
  }
  state.SetItemsProcessed(static_cast<int64_t>(broken));
  const double paragraphs_broken = broken ? static_cast<double>(broken) : 1;
  state.counters["build_line_per_paragraph"] =
      static_cast<double>(build_line_calls() - built_before) / paragraphs_broken;
  state.counters["measured_per_paragraph"] =
      static_cast<double>(line_width_calls() - measured_before) / paragraphs_broken;
}
BENCHMARK(BM_BreakParagraph<false, false>)->Name("BM_BreakParagraphFirstFit")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BreakParagraph<true, false>)->Name("BM_BreakParagraphOptimized")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BreakParagraph<false, true>)->Name("BM_BreakParagraphFirstFitUnseen")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BreakParagraph<true, true>)->Name("BM_BreakParagraphOptimizedUnseen")->Unit(benchmark::kMicrosecond);

// Forty-word paragraphs of the sample novel as inline children (a text
// child per word, a space child between), 11pt English, hyphenated, with
// the styles given.
struct NovelParagraphs {
  Styles styles;
  StyleChain chain;
  std::deque<Value> contents;
  std::vector<std::vector<ContentStylePair>> children;
  explicit NovelParagraphs(Styles extra = {}) {
    styles = bench().styles;
    styles.push_back(Style(text_property(text_field::kSize, TextSize{Length::pt(11)})));
    Lang en;
    en.code[0] = 'e';
    en.code[1] = 'n';
    en.len = 2;
    styles.push_back(Style(text_property(text_field::kLang, en)));
    styles.push_back(Style(text_property(text_field::kHyphenate, SmartBool::of(true))));
    for (const Style& s : extra) styles.push_back(s);
    chain = StyleChain(styles);
    for (const std::string& p : novel_paragraphs()) {
      if (std::count(p.begin(), p.end(), ' ') < 40) continue;
      std::istringstream words(first_words(p, 40));
      std::vector<ContentStylePair>& out = children.emplace_back();
      for (std::string w; words >> w;) {
        if (!out.empty()) {
          contents.push_back(make_content(SpaceElem{}));
          out.push_back(ContentStylePair{&contents.back(), chain});
        }
        contents.push_back(text_element_content(Str(w)));
        out.push_back(ContentStylePair{&contents.back(), chain});
      }
      if (children.size() == 20) break;
    }
  }
};

constexpr double kMeasure = 4.5 * 72 * 127.0;

ParagraphSettings justified() {
  ParagraphSettings settings;
  settings.justify = true;
  return settings;
}

// Whole paragraphs, justified: configuration, collection, shaping, the
// optimized breaker and every line's commit. The shaping plans stay cached
// between iterations; nothing else does. One iteration is one paragraph (the
// twenty in turn), so the time shown is per paragraph.
void BM_LayOutParagraphJustified(benchmark::State& state) {
  static const NovelParagraphs novel;
  size_t next = 0;
  for (auto _ : state) {
    const auto& children = novel.children[next++ % novel.children.size()];
    benchmark::DoNotOptimize(lay_out_paragraph(bench().engine, children, Locator{}, novel.chain,
                                               Size{kMeasure, 1e9}, false,
                                               ParagraphPosition::None, justified()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayOutParagraphJustified)->Unit(benchmark::kMicrosecond);

// The paragraphs' lines, broken once, then committed with glyph emission
// (and the decorations the styles carry). One iteration is one line (every
// line of the twenty paragraphs in turn), so the time shown is per line.
struct BrokenParagraph {
  ParagraphConfig config;
  Preparation prep;
  std::vector<InlineLine> lines;
};

void commit_novel_lines(benchmark::State& state, const NovelParagraphs& novel) {
  std::vector<std::unique_ptr<BrokenParagraph>> paragraphs;
  for (const auto& children : novel.children) {
    auto b = std::make_unique<BrokenParagraph>();
    b->config = configure_paragraph(children, novel.chain, ParagraphPosition::None, justified());
    SplitLocator split;
    auto c = collect_inline_items(children, bench().engine, split, b->config, Size{kMeasure, 1e9});
    support::expect(c.ok(), "the novel's paragraphs collect");
    b->prep = prepare_paragraph_text(bench().engine, b->config, std::move(c->text), c->segments,
                                     std::move(c->spans));
    b->lines = break_into_lines(bench().engine, b->prep, kMeasure);
    paragraphs.push_back(std::move(b));
  }
  std::vector<std::pair<const BrokenParagraph*, const InlineLine*>> lines;
  for (const auto& p : paragraphs)
    for (const InlineLine& line : p->lines) lines.emplace_back(p.get(), &line);
  size_t next = 0;
  for (auto _ : state) {
    const auto& [p, line] = lines[next++ % lines.size()];
    SplitLocator split;
    benchmark::DoNotOptimize(commit_line(bench().engine, p->prep, *line, kMeasure, 1e9, split));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["lines_per_paragraph"] =
      static_cast<double>(lines.size()) / static_cast<double>(paragraphs.size());
}

void BM_CommitLine(benchmark::State& state) {
  static const NovelParagraphs novel;
  commit_novel_lines(state, novel);
}
BENCHMARK(BM_CommitLine)->Unit(benchmark::kMicrosecond);

Styles evading_underline() {
  DecorationLine::Underline u;
  u.evade = true;
  Styles s;
  s.push_back(Style(text_property(text_field::kDecorations, Decorations(Decoration{{u}, 0}))));
  return s;
}

void BM_CommitLineEvadingUnderline(benchmark::State& state) {
  static const NovelParagraphs novel(evading_underline());
  commit_novel_lines(state, novel);
}
BENCHMARK(BM_CommitLineEvadingUnderline)->Unit(benchmark::kMicrosecond);

// The counters of a run over the novel's paragraphs on the pool. The CPU
// time is the work of one run on all threads together: the wall time it
// would take on that many free cores is this over their number.
void report_pool_run(benchmark::State& state, size_t laid, std::clock_t cpu_before) {
  state.SetItemsProcessed(static_cast<int64_t>(laid));
  state.counters["workers"] = static_cast<double>(orvel::utils::worker_count() + 1);
  state.counters["cpu_ms_all_threads"] = benchmark::Counter(
      1000.0 * static_cast<double>(std::clock() - cpu_before) / CLOCKS_PER_SEC,
      benchmark::Counter::kAvgIterations);
}

// The novel's paragraph load: its forty-word paragraphs repeated to 2,500,
// each laid out whole (justified, hyphenated) on the engine's worker pool,
// one engine context per job over the shared world. Items are paragraphs;
// the figure is wall time, so it depends on how many cores are free.
void BM_LayOutNovelParagraphsOnPool(benchmark::State& state) {
  static const NovelParagraphs novel;
  constexpr size_t kParagraphs = 2500;
  size_t laid = 0;
  const std::clock_t cpu_before = std::clock();
  for (auto _ : state) {
    std::vector<size_t> frames = orvel::utils::parallel_map(kParagraphs, [&](size_t i) {
      DiagnosticSink sink;
      orvel::utils::TrackedMut<DiagnosticSink> tracked_sink(sink);
      EngineContext engine = bench().engine;
      engine.sink = &tracked_sink;
      auto lines = lay_out_paragraph(engine, novel.children[i % novel.children.size()], Locator{},
                                     novel.chain, Size{kMeasure, 1e9}, false,
                                     ParagraphPosition::None, justified());
      return lines.ok() ? lines->size() : 0;
    });
    benchmark::DoNotOptimize(frames);
    laid += kParagraphs;
  }
  report_pool_run(state, laid, cpu_before);
}
BENCHMARK(BM_LayOutNovelParagraphsOnPool)->Unit(benchmark::kMillisecond)->UseRealTime();

// One stage of inline layout over the same 2,500 paragraphs on the pool,
// each job starting from what the stages before it made (made once,
// outside the timing): configuration and collection, the shaping pass, or
// line breaking. Wall time, like the whole-paragraph figure above.
enum class InlineStage { Collect, Shape, Break };

struct StagedParagraph {
  ParagraphConfig config;
  Collection collected;
  Preparation prep;
};

template <InlineStage kStage>
void BM_NovelInlineStageOnPool(benchmark::State& state) {
  static const NovelParagraphs novel;
  static const std::vector<std::unique_ptr<StagedParagraph>> staged = [] {
    std::vector<std::unique_ptr<StagedParagraph>> out;
    for (const auto& children : novel.children) {
      auto p = std::make_unique<StagedParagraph>();
      p->config = configure_paragraph(children, novel.chain, ParagraphPosition::None, justified());
      SplitLocator split;
      auto c = collect_inline_items(children, bench().engine, split, p->config, Size{kMeasure, 1e9});
      support::expect(c.ok(), "the novel's paragraphs collect");
      p->collected = *c;
      std::vector<ParSegment> segments = c->segments;
      p->prep = prepare_paragraph_text(bench().engine, p->config, c->text, segments, c->spans);
      out.push_back(std::move(p));
    }
    return out;
  }();
  constexpr size_t kParagraphs = 2500;
  // Breaking fills the preparation's hyphen cache, which belongs to the
  // paragraph's one thread: each job breaks a copy of its own, emptied
  // before it starts, as a paragraph's first breaking finds it.
  std::vector<Preparation> own_preps;
  if constexpr (kStage == InlineStage::Break)
    for (size_t i = 0; i < kParagraphs; ++i)
      own_preps.push_back(staged[i % novel.children.size()]->prep);
  size_t laid = 0;
  const std::clock_t cpu_before = std::clock();
  for (auto _ : state) {
    std::vector<size_t> sizes = orvel::utils::parallel_map(kParagraphs, [&](size_t i) -> size_t {
      DiagnosticSink sink;
      orvel::utils::TrackedMut<DiagnosticSink> tracked_sink(sink);
      EngineContext engine = bench().engine;
      engine.sink = &tracked_sink;
      const size_t which = i % novel.children.size();
      const StagedParagraph& p = *staged[which];
      if constexpr (kStage == InlineStage::Collect) {
        ParagraphConfig config = configure_paragraph(novel.children[which], novel.chain,
                                                     ParagraphPosition::None, justified());
        SplitLocator split;
        auto c = collect_inline_items(novel.children[which], engine, split, config,
                                      Size{kMeasure, 1e9});
        return c.ok() ? c->text.size() : 0;
      } else if constexpr (kStage == InlineStage::Shape) {
        std::vector<ParSegment> segments = p.collected.segments;
        Preparation prep = prepare_paragraph_text(engine, p.config, p.collected.text, segments,
                                                  p.collected.spans);
        return prep.items.size();
      } else {
        Preparation& own = own_preps[i];
        own.hyphens.clear();
        return break_into_lines(engine, own, kMeasure).size();
      }
    });
    benchmark::DoNotOptimize(sizes);
    laid += kParagraphs;
  }
  report_pool_run(state, laid, cpu_before);
}
BENCHMARK(BM_NovelInlineStageOnPool<InlineStage::Collect>)
    ->Name("BM_CollectNovelParagraphsOnPool")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NovelInlineStageOnPool<InlineStage::Shape>)
    ->Name("BM_ShapeNovelParagraphsOnPool")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NovelInlineStageOnPool<InlineStage::Break>)
    ->Name("BM_BreakNovelParagraphsOnPool")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Counts the paragraphs the flow lays out rather than takes from its memo.
std::atomic<size_t> g_paragraphs_laid{0};
SourceResult<std::vector<Frame>> counted_paragraph(EngineContext& engine,
                                                   std::span<const ContentStylePair> children,
                                                   const Locator& locator, const StyleChain& styles,
                                                   Size region, bool expand,
                                                   ParagraphPosition position,
                                                   const ParagraphSettings& settings) {
  ++g_paragraphs_laid;
  return lay_out_paragraph(engine, children, locator, styles, region, expand, position, settings);
}

// The sample novel's paragraphs as one flow of justified, hyphenated `par`
// elements on 4.5in pages, laid out through the flow, whose paragraph memo
// keeps every paragraph it has laid out.
struct BookFlow {
  BookFlow() : tracked_route(route) {
    set_paragraph_layouter(&counted_paragraph);
    routines.realize = &orvel::bench::flat_realize;
    engine = bench().engine;
    engine.routines = &routines;
    engine.route = &tracked_route;
    styles = NovelParagraphs().styles;
    Property justify;
    justify.element = &element_record<ParElem>();
    justify.field = static_cast<uint8_t>(element_detail::kIndexOf<&ParElem::justify>);
    justify.value = Rc<PropertyValue>(make_rc<TypedProperty<bool>>(true));
    styles.push_back(Style(std::move(justify)));
    chain = StyleChain(styles);
    paragraphs = novel_paragraphs();
  }
  // The flow with paragraph `edited` ending in a word no other version has.
  Value flow(size_t edited, size_t edit) const {
    EcoVec<Value> pars;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      std::string text = paragraphs[i];
      if (i == edited) text += " edit" + std::to_string(edit);
      pars.push_back(orvel::bench::paragraph(text));
    }
    return content_sequence(std::move(pars));
  }
  Regions pages() const {
    const double h = 7.5 * 72 * 127.0;
    return Regions{{kMeasure, h}, std::vector<double>(paragraphs.size(), h), std::nullopt, h, {}};
  }
  NestingRoute route;
  orvel::utils::Tracked<NestingRoute> tracked_route;
  Routines routines;
  EngineContext engine;
  Styles styles;
  StyleChain chain;
  std::vector<std::string> paragraphs;
};

// One paragraph of the book edited: the edited paragraph is laid out again
// and every other one comes from the paragraph memo. Each run edits to a
// version no earlier run has seen.
void BM_BookFlowOneParagraphEdited(benchmark::State& state) {
  static BookFlow book;
  static size_t edit = 0;
  const Regions regions = book.pages();
  const size_t edited = book.paragraphs.size() / 2;
  (void)lay_out_into_regions_entry(book.engine, ContentValue{book.flow(edited, edit++)}, Locator{},
                                   book.chain, regions);
  size_t pages = 0;
  const size_t laid_before = g_paragraphs_laid.load();
  for (auto _ : state) {
    state.PauseTiming();
    Value flow = book.flow(edited, edit++);
    state.ResumeTiming();
    auto frames = lay_out_into_regions_entry(book.engine, ContentValue{flow}, Locator{},
                                             book.chain, regions);
    pages = frames.ok() ? frames->size() : 0;
    benchmark::DoNotOptimize(frames);
  }
  state.counters["paragraphs"] = static_cast<double>(book.paragraphs.size());
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["laid_per_edit"] =
      benchmark::Counter(static_cast<double>(g_paragraphs_laid.load() - laid_before),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BookFlowOneParagraphEdited)->Unit(benchmark::kMicrosecond);

// The one paragraph such an edit lays out again, alone: the flow's
// memoized paragraph entry meeting a version it has not seen (the other
// paragraphs' share of an edit is the memo hits above). Each iteration is
// one compile, which ages the memo as the application's compiles do, so
// the memo does not grow without end.
void BM_BookParagraphEdited(benchmark::State& state) {
  static BookFlow book;
  static size_t edit = 0;
  const std::string& text = book.paragraphs[book.paragraphs.size() / 2];
  const Size base{kMeasure, 7.5 * 72 * 127.0};
  for (auto _ : state) {
    state.PauseTiming();
    orvel::utils::memo_evict(30);
    Value par = orvel::bench::paragraph(text + " edit" + std::to_string(edit++));
    state.ResumeTiming();
    benchmark::DoNotOptimize(lay_out_flow_paragraph(book.engine, par, Locator{}, book.chain, base,
                                                    false, ParagraphPosition::AfterParagraph));
  }
}
BENCHMARK(BM_BookParagraphEdited)->Unit(benchmark::kMicrosecond);

// The same flow cold: every paragraph laid out (the memo emptied first).
void BM_BookFlowCold(benchmark::State& state) {
  static BookFlow book;
  const Regions regions = book.pages();
  const Value flow = book.flow(book.paragraphs.size(), 0);
  for (auto _ : state) {
    orvel::utils::memo_evict(0);
    auto frames = lay_out_into_regions_entry(book.engine, ContentValue{flow}, Locator{}, book.chain,
                                             regions);
    benchmark::DoNotOptimize(frames);
  }
  state.counters["paragraphs"] = static_cast<double>(book.paragraphs.size());
}
BENCHMARK(BM_BookFlowCold)->Unit(benchmark::kMillisecond);

}  // namespace
