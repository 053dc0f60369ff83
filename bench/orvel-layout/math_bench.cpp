// Math layout services over Latin Modern Math and the tests' fixture math
// font: a glyph item found in the memo, one character shaped cold, a
// parenthesis grown to ten times its height, and one corner kern.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "orvel-layout/math/glyph.h"
#include "orvel-layout/math/kern.h"
#include "orvel-layout/math/shape.h"
#include "orvel-layout/math/stretch.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/memo.h"
#include "support/expect.h"
#include "support/test_paths.h"

namespace {

using namespace orvel;
using namespace orvel::library;
using namespace orvel::layout::math;

// The caller supplies the family name, and it goes into the FontInfo handed to the loader together
// with face index 0. Env later selects a font by that family, written in lower case.
Font load_font(const std::string& path, const char* family) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FontInfo info;
  info.family = family;
  std::optional<Font> f = Font::load(byte_vector(std::move(bytes)), 0, info);
  support::expect(f.has_value(), "the math fixture fonts load");
  return *f;
}

// A world of exactly two fonts, Latin Modern Math at index 0 and the fixture font at index 1.
class MathWorld : public World {
 public:
  MathWorld()
      : fonts_{
            load_font(
                support::source_dir(
                    "/orvel-library/tests/fixtures/fonts/latin-modern-math/latinmodern-math.otf"),
                "Latin Modern Math"),
            load_font(
                support::source_dir("/orvel-layout/tests/fixtures/fonts/math/math-layout.ttf"),
                "Fixture Math Layout")} {
    // The infos go in in the order of fonts_, so that an index into the book names the same font
    // in font().
    book_ = FontBook::build({fonts_[0].info(), fonts_[1].info()});
  }
  // Nothing timed here may ask for the library: a call ends the process.
  const Library& library() const override { std::abort(); }
  SourceAnswer source(syntax::FileId) const override {
    return support::err(FileError{FileError::Kind::NotFound, "/", {}, {}});
  }
  const FontBook& font_book() const override { return *book_; }
  std::optional<Font> font(size_t i) const override {
    if (i >= fonts_.size()) return std::nullopt;
    return fonts_[i];
  }
  // Unlike font(), this does no range check, so i must be 0 or 1.
  const Font& face(size_t i) const { return fonts_[i]; }

 private:
  std::vector<Font> fonts_;
  Rc<const FontBook> book_;
};

// The engine points at the tracked members, which are built from world and sink. So world and sink
// must stay declared before them, and an Env has to stay where it was built: a copy's engine would
// still point into the original.
struct Env {
  Env(const char* family = "latin modern math") : tracked_world(world), tracked_sink(sink) {
    engine.world = &tracked_world;
    engine.sink = &tracked_sink;
    FontList families;
    families.push_back(FontFamily{Str(family), std::nullopt});
    list.push_back(Style(text_property(text_field::kFont, families)));
    // With fallback off, a character the chosen family lacks is not sought in the world's other
    // font.
    list.push_back(Style(text_property(text_field::kFallback, false)));
  }
  StyleChain chain() const { return StyleChain(list); }
  MathWorld world;
  DiagnosticSink sink;
  utils::Tracked<World> tracked_world;
  utils::TrackedMut<DiagnosticSink> tracked_sink;
  EngineContext engine;
  Styles list;
};

void BM_MathGlyphItemMemoHit(benchmark::State& state) {
  Env env;
  // The size is 11pt at 127 internal units per point, that is 1397 units.
  MathContext ctx(env.engine, font_instance_cached(env.world.face(0), {}, 11 * 127.0, {}),
                  Size{1e5, 1e5});
  library::math::GlyphItem item;
  item.text = "\u2211";
  item.cls = MathClass::Large;
  const StyleChain chain = env.chain();
  // This untimed call fills the memo, so the loop times only hits.
  lay_out_glyph_item(ctx, item, chain, kDetachedSpan, MathSize::Display, MathClass::Large);
  for (auto _ : state) {
    // Emptied each round so that fragments do not pile up over the iterations.
    ctx.fragments.clear();
    lay_out_glyph_item(ctx, item, chain, kDetachedSpan, MathSize::Display, MathClass::Large);
    benchmark::DoNotOptimize(ctx.fragments.data());
  }
}
BENCHMARK(BM_MathGlyphItemMemoHit);

void BM_MathShapeCharCold(benchmark::State& state) {
  Env env;
  const StyleChain chain = env.chain();
  // The switch is not part of Env and outlives this function, so it has to be turned back on after
  // the loop or later benchmarks would run without the memo.
  utils::set_memoization_enabled(false);
  for (auto _ : state) {
    std::optional<GlyphFragment> g = shape_math_char(env.engine, chain, U'x', kDetachedSpan);
    benchmark::DoNotOptimize(g);
  }
  utils::set_memoization_enabled(true);
}
BENCHMARK(BM_MathShapeCharCold);

void BM_MathParenGrownTenfold(benchmark::State& state) {
  Env env;
  const StyleChain chain = env.chain();
  std::optional<GlyphFragment> paren = shape_math_char(env.engine, chain, U'(', kDetachedSpan);
  support::expect(paren.has_value(), "Latin Modern Math has a parenthesis");
  const double target = 10 * paren->height;
  for (auto _ : state) {
    // Stretching changes the fragment in place, so each round starts from a fresh copy of the
    // ungrown parenthesis; the copy is part of the measured time.
    GlyphFragment g = *paren;
    assemble_stretched_glyph(env.engine, g, layout::math::Axis::Vertical, target, 0);
    benchmark::DoNotOptimize(g.glyphs.data());
  }
}
BENCHMARK(BM_MathParenGrownTenfold);

// Both glyphs are shaped once from the fixture font before the loop, which leaves only the kern
// lookup in the timing.
void BM_MathKern(benchmark::State& state) {
  Env env("fixture math layout");
  const StyleChain chain = env.chain();
  const MathFragment base = MathFragment::glyph(*shape_math_char(env.engine, chain, U'f', kDetachedSpan));
  const MathFragment sup = MathFragment::glyph(*shape_math_char(env.engine, chain, U'A', kDetachedSpan));
  for (auto _ : state) {
    double k = math_kern(base, sup, 500, Corner::TopRight);
    benchmark::DoNotOptimize(k);
  }
}
BENCHMARK(BM_MathKern);

}  // namespace
