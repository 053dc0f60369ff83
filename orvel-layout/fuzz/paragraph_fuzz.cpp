// Random paragraphs through the whole inline pipeline: text in several
// scripts and directions, spaces and breaks, inline boxes of random sizes
// and insets, fixed and fractional spacing, decorations and links, at random
// widths, justified or not. Every frame made must be finite, every text
// item's glyph ranges must lie inside its text, and no invariant may stop
// the layout (an invariant failure escapes and the fuzzer reports it).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string>

#include "../tests/inline/inline_fixtures.h"
#include "orvel-layout/inline/modifiers.h"
#include "orvel-layout/inline/paragraph.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/text_decoration.h"

namespace {

using namespace orvel;
using namespace orvel::library;
using orvel::layout::testing::Children;
using orvel::layout::testing::Engine;
using orvel::layout::testing::TextStyles;

const char* const kTexts[] = {
    "typesetting ", "hyphenation", "a ", "gy ", " ", "  ", "\n", "\u2028", "soft\u00adhyphen ",
    "end.", "-", "\u2014", "\u00e9t\u00e9 ", "it's ", "\"quoted\" ", "\u05e9\u05dc\u05d5\u05dd ",
    "\u0627\u0644\u0639\u0631\u0628\u064a\u0629 ", "\u65e5\u672c\u8a9e\u3002", "\u300c\u65e5\u300d",
    "123 ", "\u00a0", "\u200b", "\u0301", "https://example.com/a-very-long-path ",
};

// The fuzzer's input, read a byte at a time; zeros once it is used up.
struct Bytes {
  const uint8_t* data;
  size_t size, at = 0;
  uint8_t next() { return at < size ? data[at++] : 0; }
  double unit() { return next() / 255.0; }
};

Value text_of(Bytes& in) {
  return text_element_content(Str(kTexts[in.next() % std::size(kTexts)]));
}

Value box_of(Bytes& in) {
  BoxElem b;
  const uint8_t kind = in.next();
  const double pt = in.unit() * 60;
  if (kind & 1) b.width = kind & 2 ? Sizing::of_fr(Fr{1 + in.unit()}) : Sizing::of_rel(Rel{Length::pt(pt), {}});
  if (kind & 4) b.height = Smart<Rel>::of(Rel{Length::pt(in.unit() * 30), {}});
  if (kind & 8) {
    SidesRel inset;
    inset.left = OptRel{Rel{Length::pt(in.unit() * 10), {in.unit() * 0.6}}};
    inset.right = OptRel{Rel{{}, {in.unit() * 0.6}}};
    inset.top = OptRel{Rel{Length::pt(in.unit() * 10), {}}};
    b.inset = inset;
  }
  if (kind & 16) b.fill = OptionalPaint(Paint::black());
  return make_content(std::move(b));
}

Value spacing_of(Bytes& in) {
  HElem h;
  const uint8_t kind = in.next();
  h.amount = kind & 1 ? Spacing::of_fr(Fr{in.unit() * 3})
                      : Spacing::of_rel(Rel{Length::pt(in.unit() * 40 - 10), {}});
  if (kind & 2) h.weak = true;
  return make_content(std::move(h));
}

Decoration decoration_of(Bytes& in) {
  const uint8_t kind = in.next();
  const double extent = (in.unit() - 0.5) * 4 * 127;
  switch (kind % 4) {
    case 0: {
      DecorationLine::Underline u;
      u.evade = kind & 4;
      u.background = kind & 8;
      return Decoration{{u}, extent};
    }
    case 1: return Decoration{{DecorationLine::Strikethrough{}}, extent};
    case 2: return Decoration{{DecorationLine::Overline{}}, extent};
    default: return Decoration{{DecorationLine::Highlight{}}, extent};
  }
}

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
  for (size_t n = 0; n < 40 && in.at < in.size; ++n) {
    const uint8_t pick = in.next();
    TextStyles& s = styles.emplace_back(base);
    if (pick & 0x10) s.with(text_field::kDecorations, Decorations(decoration_of(in)));
    if (pick & 0x20) {
      Destination d;
      d.url = Str("https://example.org");
      s.with_style(layout::link_current_property(d));
    }
    switch (pick % 8) {
      case 0: case 1: case 2: case 3: children.push(text_of(in), s.chain()); break;
      case 4: children.push(box_of(in), s.chain()); break;
      case 5: children.push(spacing_of(in), s.chain()); break;
      case 6: {
        LinebreakElem brk;
        brk.justify = pick & 0x40;
        children.push(make_content(std::move(brk)), s.chain());
        break;
      }
      default: children.push(text_of(in), s.chain()); break;
    }
  }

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
