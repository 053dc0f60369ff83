// Arbitrary bytes (seeded with the colour fixture fonts) as a font file,
// every glyph drawn as a colour glyph: nothing may crash or hang, and every
// image drawn must have a finite size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvel-library/text/color_glyph.h"
#include "support/expect.h"

using namespace orvel::library;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<Font> font = Font::load(byte_vector(std::vector<uint8_t>(data, data + size)), 0, {});
  if (!font) return 0;
  const uint32_t glyphs = TableReader(font->tables().table(font_tag("maxp"))).u16(4);
  // A bound on the work of one input; the seeds have far fewer glyphs.
  for (uint32_t g = 0; g < std::min<uint32_t>(glyphs, 64) + 1; ++g) {
    ColorGlyphDrawing d = color_glyph_to_svg(*font, static_cast<GlyphId>(g));
    if (d.kind == ColorGlyphDrawing::Kind::Image)
      support::expect(std::isfinite(d.size.x) && std::isfinite(d.size.y), "finite image size");
  }
  return 0;
}
