// Random inline children for the inline layout fuzz targets, read from the
// fuzzer's bytes: text in several scripts and directions, spaces and breaks,
// inline boxes of random sizes and insets, fixed and fractional spacing,
// smart quotes, decorations and links.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>

#include "../tests/inline/inline_fixtures.h"
#include "orvel-layout/inline/modifiers.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/smartquote.h"
#include "orvel-library/text/text_decoration.h"

namespace orvel::layout::fuzzing {

using namespace library;
using testing::Children;
using testing::TextStyles;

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

// Up to 40 children under `base` (each with its own styles kept in
// `styles`) until the bytes run out.
inline void random_children(Bytes& in, const TextStyles& base, std::deque<TextStyles>& styles,
                            Children& children) {
  for (size_t n = 0; n < 40 && in.at < in.size; ++n) {
    const uint8_t pick = in.next();
    TextStyles& s = styles.emplace_back(base);
    if (pick & 0x10) s.with(text_field::kDecorations, Decorations(decoration_of(in)));
    if (pick & 0x20) {
      Destination d;
      d.url = Str("https://example.org");
      s.with_style(link_current_property(d));
    }
    switch (pick % 8) {
      case 4: children.push(box_of(in), s.chain()); break;
      case 5: children.push(spacing_of(in), s.chain()); break;
      case 6: {
        LinebreakElem brk;
        brk.justify = pick & 0x40;
        children.push(make_content(std::move(brk)), s.chain());
        break;
      }
      case 7: {
        SmartQuoteElem q;
        q.double_ = pick & 0x40;
        children.push(make_content(std::move(q)), s.chain());
        break;
      }
      default: children.push(text_of(in), s.chain()); break;
    }
  }
}

}  // namespace orvel::layout::fuzzing
