// Math construct layouts over Latin Modern Math, the shaping memo warm: a
// fraction of two letters, a radical with an index, a base with four
// scripts, a 3 × 3 matrix with an augmentation line and an `lr` group
// with a mid delimiter. Items are built once; the reference slots the
// layouts fill are cleared before each run, so every run does the work of
// a first layout.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "orvel-layout/math/context.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/math/ir/grid.h"
#include "orvel-library/math/ir/item.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/text/text_elem.h"
#include "support/expect.h"
#include "support/test_paths.h"

namespace {

using namespace orvel;
using namespace orvel::library;
using namespace orvel::library::math;
using orvel::layout::math::MathContext;

// Serves a single font, loaded from the fixture when the world is built, as everything these
// layouts may ask of a world. A source request answers NotFound and a request for the library ends
// the process, so a construct added here must lay out without either.
class LatinModernWorld : public World {
 public:
  LatinModernWorld() {
    const std::string path = support::source_dir(
        "/orvel-library/tests/fixtures/fonts/latin-modern-math/latinmodern-math.otf");
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    FontInfo info;
    info.family = "Latin Modern Math";
    std::optional<Font> f = Font::load(byte_vector(std::move(bytes)), 0, info);
    // Checked before the next two lines, which dereference the font to build the book.
    support::expect(f.has_value(), "Latin Modern Math loads");
    font_ = f;
    book_ = FontBook::build({font_->info()});
  }
  const Library& library() const override { std::abort(); }
  SourceAnswer source(syntax::FileId) const override {
    return support::err(FileError{FileError::Kind::NotFound, "/", {}, {}});
  }
  const FontBook& font_book() const override { return *book_; }
  std::optional<Font> font(size_t i) const override {
    // The book is built from one font info, so 0 is the sole valid index.
    if (i != 0) return std::nullopt;
    return font_;
  }
  const Font& face() const { return *font_; }

 private:
  std::optional<Font> font_;
  Rc<const FontBook> book_;
};

// Holds what a layout call needs. The world and sink are declared before the tracked wrappers
// because members are initialised in declaration order and the wrappers are made from them. The
// engine keeps pointers to the wrappers, so an Env must stay where it was built: a copy's engine
// would still point into the first one.
struct Env {
  Env() : tracked_world(world), tracked_sink(sink) {
    engine.world = &tracked_world;
    engine.sink = &tracked_sink;
    FontList families;
    families.push_back(FontFamily{Str("latin modern math"), std::nullopt});
    list.push_back(Style(text_property(text_field::kFont, families)));
    list.push_back(Style(text_property(text_field::kFallback, false)));
  }
  StyleChain chain() const { return StyleChain(list); }
  // The font size is 11 × 127 = 1397 units, that is 11pt. The region of 100,000 units a side is
  // about 787pt, far larger than the constructs laid out here.
  MathContext context() {
    return MathContext(engine, font_instance_cached(world.face(), {}, 11 * 127.0, {}),
                       Size{1e5, 1e5});
  }
  LatinModernWorld world;
  DiagnosticSink sink;
  utils::Tracked<World> tracked_world;
  utils::TrackedMut<DiagnosticSink> tracked_sink;
  EngineContext engine;
  Styles list;
};

// Shared by each glyph made with `stretch` set, so the radical sign, the braces and the mid bar
// carry the same request.
StretchRequest full() { return StretchRequest::plain(StretchTarget{1.0, 0}, 0.1); }

MathIrItem glyph(const StyleChain& chain, const char* text, bool stretch = false,
                 MidState mid = MidState::None) {
  auto g = std::make_unique<GlyphItem>();
  g->text = text;
  // Other glyphs keep the default request. A glyph that gets this one needs its reference size
  // cleared by the benchmark's reset.
  if (stretch) g->v_stretch = full();
  g->mid = mid;
  return make_component(chain, std::nullopt, kDetachedSpan, MathIrKind(std::move(g)));
}

// Takes the payload over. The caller's pointer is null after the move, so a benchmark that needs
// the payload again reaches it through the item.
template <class Payload>
MathIrItem component(const StyleChain& chain, std::unique_ptr<Payload> p) {
  return make_component(chain, std::nullopt, kDetachedSpan, MathIrKind(std::move(p)));
}

// An empty optional is left alone; a filled one must hold a component whose kind is a glyph.
void clear_reference(std::optional<MathIrItem>& item) {
  if (item) item->component().kind.glyph().v_stretch.reference_size.reset();
}

template <class Reset>
void run_layout(benchmark::State& state, Env& env, MathIrItem& item, Reset reset) {
  MathContext ctx = env.context();
  const StyleChain chain = env.chain();
  // This untimed layout proves that the construct works and warms the memo. It also fills the
  // reference slots, which is why the loop resets before it lays out, not after.
  support::expect(ctx.layout_item(item, chain).ok(), "the construct lays out");
  for (auto _ : state) {
    // Drops the fragments of the run before, so they do not pile up in the one context all runs
    // share. This and the reset are inside the timing, so a reset should stay as small as clearing
    // a few slots.
    ctx.fragments.clear();
    reset();
    auto r = ctx.layout_item(item, chain);
    benchmark::DoNotOptimize(r);
  }
}

void BM_MathFractionOfLetters(benchmark::State& state) {
  Env env;
  const StyleChain chain = env.chain();
  MathIrItem item = component(chain, std::make_unique<FractionItem>(FractionItem{
                                         glyph(chain, "\U0001D44E"), glyph(chain, "\U0001D44F"),
                                         0.1, true}));
  // Neither letter asks to stretch, so there is no slot to clear.
  run_layout(state, env, item, [] {});
}
BENCHMARK(BM_MathFractionOfLetters);

void BM_MathRadicalWithIndex(benchmark::State& state) {
  Env env;
  const StyleChain chain = env.chain();
  auto p = std::make_unique<RadicalItem>(
      RadicalItem{glyph(chain, "\U0001D465"), glyph(chain, "\u221A", true), {}});
  p->index.emplace(glyph(chain, "3"));
  MathIrItem item = component(chain, std::move(p));
  // Taken from the finished item, since `p` was moved away. The reset refers to it, so the item
  // must outlive the run and keep its payload.
  RadicalItem& radical = item.component().kind.radical();
  run_layout(state, env, item,
             [&] { radical.sign.component().kind.glyph().v_stretch.reference_size.reset(); });
}
BENCHMARK(BM_MathRadicalWithIndex);

void BM_MathScriptsFourAttachments(benchmark::State& state) {
  Env env;
  const StyleChain chain = env.chain();
  // The base is followed by six empty slots. Four are filled below and two stay empty.
  auto p = std::make_unique<ScriptsItem>(ScriptsItem{glyph(chain, "\U0001D44B"), {}, {}, {}, {}, {}, {}});
  p->tl.emplace(glyph(chain, "1"));
  p->bl.emplace(glyph(chain, "2"));
  p->tr.emplace(glyph(chain, "3"));
  p->br.emplace(glyph(chain, "4"));
  MathIrItem item = component(chain, std::move(p));
  run_layout(state, env, item, [] {});
}
BENCHMARK(BM_MathScriptsFourAttachments);

void BM_MathMatrixWithAugmentation(benchmark::State& state) {
  Env env;
  const StyleChain chain = env.chain();
  auto p = std::make_unique<TableItem>();
  const char* letters[] = {"\U0001D44E", "\U0001D44F", "\U0001D450"};
  for (int r = 0; r < 3; ++r) {
    std::vector<MathItems> row;
    for (int c = 0; c < 3; ++c) {
      MathItems cell;
      // Each row starts one letter later: a b c, then b c a, then c a b. Each letter thus appears
      // three times, once in each column.
      cell.push_back(glyph(chain, letters[(r + c) % 3]));
      row.push_back(std::move(cell));
    }
    p->rows.push_back(std::move(row));
  }
  // Gaps follow the 11pt size: 0.5 × 1397 = 698.5 units between columns and 0.2 × 1397 = 279.4
  // between rows.
  p->column_gap = {0, 0.5 * 11 * 127.0};
  p->row_gap = {0, 0.2 * 11 * 127.0};
  auto augment = std::make_shared<ResolvedAugment>();
  augment->vline = {2};
  p->augment = augment;
  MathIrItem item = component(chain, std::move(p));
  run_layout(state, env, item, [] {});
}
BENCHMARK(BM_MathMatrixWithAugmentation);

void BM_MathLrGroupWithMid(benchmark::State& state) {
  Env env;
  const StyleChain chain = env.chain();
  auto p = std::make_unique<FencedItem>();
  p->open.emplace(glyph(chain, "{", true));
  p->close.emplace(glyph(chain, "}", true));
  MathItems body;
  body.push_back(glyph(chain, "\U0001D465"));
  // The bar must stay second in the body, because the reset below finds it by index 1.
  body.push_back(glyph(chain, "|", true, MidState::Stretched));
  body.push_back(glyph(chain, "\U0001D466"));
  p->body.emplace(make_component(chain, std::nullopt, kDetachedSpan, MathIrKind(std::move(body))));
  p->from_lr = true;
  MathIrItem item = component(chain, std::move(p));
  FencedItem& fenced = item.component().kind.fenced();
  // Clears the three glyphs made with a stretch request. Another one added to the group must be
  // cleared here too, or later runs would find its slot already filled.
  run_layout(state, env, item, [&] {
    clear_reference(fenced.open);
    clear_reference(fenced.close);
    fenced.body->component().kind.run()[1].component().kind.glyph().v_stretch.reference_size.reset();
  });
}
BENCHMARK(BM_MathLrGroupWithMid);

}  // namespace
