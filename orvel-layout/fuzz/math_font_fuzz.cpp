// Hostile math fonts: the fixture math font or Latin Modern Math with bytes
// overwritten by the input, as the only font of the world, through glyph
// items with stretch requests on both axes and corner kern queries. Every
// fragment must have finite metrics and at most 65,536 glyphs, and no
// invariant may stop the layout.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orvel-layout/math/glyph.h"
#include "orvel-layout/math/kern.h"
#include "orvel-layout/math/stretch.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/text/font_book.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-utils/memo.h"
#include "support/test_paths.h"

namespace {

using namespace orvel;
using namespace orvel::library;
using namespace orvel::layout::math;

// A file that cannot be opened gives an empty vector, not an error; the entry point checks for
// that and ends the run.
std::vector<uint8_t> read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both files are read once, on the first call, whichever is asked for. The caller must copy the
// result before patching it, since later inputs start from the same bytes.
const std::vector<uint8_t>& base_font(bool latin_modern) {
  static const std::vector<uint8_t> fixture =
      read(support::test_dir("/fixtures/fonts/math/math-layout.ttf"));
  static const std::vector<uint8_t> lmm = read(support::test_dir(
      "/../../orvel-library/tests/fixtures/fonts/latin-modern-math/latinmodern-math.otf"));
  return latin_modern ? lmm : fixture;
}

// Index 0 is the sole font, source lookups answer NotFound, and asking for the library aborts the
// run.
class OneFontWorld : public World {
 public:
  OneFontWorld(Font font, FontInfo info) : font_(std::move(font)) {
    book_ = FontBook::build({std::move(info)});
  }
  const Library& library() const override { std::abort(); }
  SourceAnswer source(syntax::FileId) const override {
    return support::err(FileError{FileError::Kind::NotFound, "/", {}, {}});
  }
  const FontBook& font_book() const override { return *book_; }
  std::optional<Font> font(size_t i) const override {
    if (i != 0) return std::nullopt;
    return font_;
  }

 private:
  Font font_;
  Rc<const FontBook> book_;
};

// An absent baseline counts as 0 and so passes.
void check(const GlyphFragment& g) {
  const double values[] = {g.width,          g.height, g.italics_correction, g.accent_attach.top,
                           g.accent_attach.bottom, g.align, g.baseline.value_or(0)};
  for (double v : values)
    if (!std::isfinite(v)) std::abort();
  if (g.glyphs.size() > kMaxAssemblyGlyphs) std::abort();
  for (const Glyph& x : g.glyphs)
    if (!std::isfinite(x.x_advance) || !std::isfinite(x.y_advance) || !std::isfinite(x.y_offset))
      std::abort();
}

}  // namespace

// Byte 0 holds the switches: bit 0 picks the font, bit 1 sets flac, bit 2 adds the vertical
// request and bit 3 chooses the Large class. Byte 1 sets the stretch target and the rest are
// patches.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // Each input brings its own font bytes and world, so results remembered from one run must not
  // answer for the next.
  utils::set_memoization_enabled(false);
  std::vector<uint8_t> bytes = base_font(data[0] & 1);
  if (bytes.empty()) return 0;
  // Pairs of (offset, byte) overwrite the font, the offset scaled over it.
  const double target_em = 0.5 + (data[1] % 64) / 4.0;
  // Each patch takes three bytes, and an incomplete one at the end is ignored.
  for (size_t i = 2; i + 2 < size; i += 3) {
    // The 16-bit offset is at most 65535, so the scaled index stays below the font's size: bytes
    // 0x80 0x00 over a 100,000-byte font give 32768 * 100000 >> 16 = 50000.
    const size_t at = ((size_t{data[i]} << 8 | data[i + 1]) * bytes.size()) >> 16;
    bytes[at] = data[i + 2];
  }
  FontInfo info;
  info.family = "fuzz math";
  std::optional<Font> font = Font::load(byte_vector(std::move(bytes)), 0, info);
  // A font refused by the loader is a valid outcome.
  if (!font) return 0;
  OneFontWorld world(*font, info);
  DiagnosticSink sink;
  utils::Tracked<World> tracked_world(world);
  utils::TrackedMut<DiagnosticSink> tracked_sink(sink);
  EngineContext engine;
  engine.world = &tracked_world;
  engine.sink = &tracked_sink;

  Styles list;
  FontList families;
  // This must be the family name given in the FontInfo above, as the book holds no other font and
  // fallback is off.
  families.push_back(FontFamily{Str("fuzz math"), std::nullopt});
  list.push_back(Style(text_property(text_field::kFont, families)));
  list.push_back(Style(text_property(text_field::kFallback, false)));
  const StyleChain styles(list);
  MathContext ctx(engine, font_instance_cached(*font, FontVariant{}, 1270, {}), Size{1e5, 1e5});
  if (!ctx.current_font()) return 0;

  // Same factor as the font size given to the context: a second byte of 6 makes 2 em, hence 2540.
  const double target = target_em * 1270;
  for (const char* text : {"(", "\u2192", "\u2211", "v", "f", "[", "|", "\u0131"}) {
    library::math::GlyphItem item;
    item.text = text;
    item.flac = data[0] & 2;
    item.h_stretch = library::math::StretchRequest::plain({0, target}, 0.1);
    // With bit 2 set, the first layout carries requests on both axes at once.
    if (data[0] & 4) item.v_stretch = library::math::StretchRequest::plain({0, target}, 0.1);
    item.cls = data[0] & 8 ? MathClass::Large : MathClass::Normal;
    lay_out_glyph_item(ctx, item, styles, kDetachedSpan, MathSize::Display, std::nullopt);
    // Each axis alone too, so both growings run whatever the conflicts.
    item.h_stretch = {};
    item.v_stretch = library::math::StretchRequest::plain({0, target}, 0);
    lay_out_glyph_item(ctx, item, styles, kDetachedSpan, MathSize::Text, std::nullopt);
  }
  // Fragments of both layouts of every text gather in the context and are checked here together,
  // each kerned against the first one, itself included.
  for (const MathFragment& f : ctx.fragments) {
    check(*f.as_glyph());
    for (Corner c : {Corner::TopLeft, Corner::TopRight, Corner::BottomRight, Corner::BottomLeft}) {
      const double k = math_kern(f, ctx.fragments.front(), target / 3, c);
      if (!std::isfinite(k)) std::abort();
    }
  }
  return 0;
}
