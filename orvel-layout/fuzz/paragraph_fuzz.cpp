// Random paragraphs through the whole inline pipeline: text in several
// scripts and directions, spaces and breaks, inline boxes of random sizes
// and insets, fixed and fractional spacing, decorations and links, at random
// widths, justified or not (the children of random_children.h). Every frame made must be finite, every text
// item's glyph ranges must lie inside its text, and no invariant may stop
// the layout (an invariant failure escapes and the fuzzer reports it).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string>

#include "orvel-layout/inline/paragraph.h"
#include "orvel-library/layout/frame_item.h"
#include "random_children.h"

namespace {

using namespace orvel;
using namespace orvel::library;
using orvel::layout::fuzzing::Bytes;
using orvel::layout::testing::Children;
using orvel::layout::testing::Engine;
using orvel::layout::testing::TextStyles;

void check_frame(const Frame& f) {
  if (!std::isfinite(f.size.x) || !std::isfinite(f.size.y)) std::abort();
  for (const FrameEntry& e : f.entries()) {
    if (!std::isfinite(e.pos.x) || !std::isfinite(e.pos.y)) std::abort();
    if (e.item.kind() == FrameItem::Kind::Group) check_frame(e.item.as_group().frame);
    if (e.item.kind() != FrameItem::Kind::Text) continue;
    const TextItem& t = e.item.as_text();
    for (const Glyph& g : t.glyphs)
      if (g.range_start > g.range_end || g.range_end > t.text.size() || !std::isfinite(g.x_advance))
        std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Bytes in{data, size};
  const uint8_t head = in.next();
  const double widths[] = {0, 3, 120, 300};
  const double width = widths[head & 3] * kUnitsPerPt;

  // The styles of every child stay alive beside the children.
  std::deque<TextStyles> styles;
  TextStyles& base = styles.emplace_back();
  base.font({"Liberation Serif", "Test CJK"}).size_pt(10);
  if (head & 4) base.with(text_field::kLang, layout::testing::lang_of(head & 8 ? "ar" : "en"));
  if (head & 16) base.with(text_field::kHyphenate, SmartBool::of(true));

  Children children;
  layout::fuzzing::random_children(in, base, styles, children);

  Engine engine;
  layout::ParagraphSettings settings;
  settings.justify = head & 32;
  settings.linebreaks = head & 64 ? layout::LinebreaksSetting::Optimized : layout::LinebreaksSetting::Auto;
  auto lines = layout::lay_out_paragraph(engine.engine, children, Locator{}, base.chain(),
                                         Size{width, 1e9}, false, layout::ParagraphPosition::None,
                                         settings);
  // An error (a box's inset ratios, say) is an answer; frames must be sound.
  if (lines)
    for (const Frame& f : *lines) check_frame(f);
  return 0;
}
