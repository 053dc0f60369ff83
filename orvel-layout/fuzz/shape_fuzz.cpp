// Random UTF-8 (mixed scripts, combining marks, controls, bidirectional
// formatting, raw bytes read as characters) through the shaping pass, in
// either direction, over a Latin and a broad-coverage face: every glyph's
// cluster must lie on character boundaries inside its item, the items must
// cover the text in order without gaps, and no invariant may stop the pass
// (an invariant failure escapes and the fuzzer reports it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/inline/inline_fixtures.h"
#include "orvel-layout/inline/collect.h"
#include "orvel-layout/inline/prepare.h"
#include "orvel-utils/utf8.h"

namespace {

using namespace orvel;
using namespace orvel::library;
using orvel::layout::testing::FontWorld;

const char* const kPieces[] = {
    "a", "office", " ", "  ", "\t", "\n", "\r\n", "\u00a0", "\u200b", "\u00ad", "\u0301", "\u0308\u0323",
    "\u05e9\u05dc\u05d5\u05dd", "\u05b8", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "\u0661\u0662",
    "123", "\u4e2d\u6587", "\u3002", "\u300c", "\u0e20\u0e32\u0e29\u0e32", "\u0915\u094d\u0937",
    "\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066", "\u2067", "\u2068", "\u2069", "\u200e",
    "\u200f", "\u061c", "\u2028", "\u2029", "\ufffc", "\U0001F600", "\ufe0f", "\u200d", "fi", "\u0000",
};

const FontWorld& shape_world() {
  static const FontWorld* w =
      new FontWorld({{"LiberationSerif-Regular.ttf", "Liberation Serif"},
                     {LW_DEJAVU_FONT, "DejaVu Sans"}});
  return *w;
}

bool on_boundary(std::string_view text, size_t at) {
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t head = data[0];
  // Pieces by index, or (high bit set) the next byte as a code point of
  // its own, so that unlisted characters reach the shaper too.
  std::string text;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] & 0x80 && i + 1 < size) {
      char32_t c = (char32_t(data[i] & 0x7F) << 8 | data[i + 1]) + 0x20;
      if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
      utils::append_utf8(text, c);
      ++i;
    } else {
      text += kPieces[data[i] % (sizeof kPieces / sizeof *kPieces)];
    }
  }

  layout::testing::TextStyles s;
  s.font({"Liberation Serif", "DejaVu Sans"}).size_pt(10);
  if (head & 1) s.with(text_field::kLang, layout::testing::lang_of(head & 2 ? "he" : "zh"));
  if (head & 4) s.with(text_field::kFallback, false);
  const StyleChain chain = s.chain();

  layout::testing::Engine engine(shape_world());
  layout::ParagraphConfig config;
  config.dir = head & 8 ? Dir::Rtl : Dir::Ltr;
  config.cjk_latin_spacing = head & 16;
  config.font_size = 10;
  layout::Collection c;
  if (head & 32) layout::push_par_item(c, layout::ParItem::frame(Frame(Size{10, 10})));
  layout::push_par_text(c, text, chain);
  c.spans.push(c.text.size(), kDetachedSpan);
  layout::Preparation prep = layout::prepare_paragraph_text(engine.engine, config, std::move(c.text),
                                                            c.segments, std::move(c.spans));

  const std::string_view all = prep.view();
  size_t at = 0;
  for (const layout::PreparedItem& item : prep.items) {
    if (item.start != at || item.end < item.start || !on_boundary(all, item.end)) std::abort();
    at = item.end;
    const layout::ShapedText* shaped = item.item.as_text();
    if (!shaped) continue;
    for (const layout::ShapedGlyph& g : shaped->glyphs())
      if (g.range_start > g.range_end || g.range_start < item.start || g.range_end > item.end ||
          !on_boundary(all, g.range_start) || !on_boundary(all, g.range_end))
        std::abort();
  }
  if (at != all.size() || prep.item_of_byte.size() != all.size()) std::abort();
  return 0;
}
