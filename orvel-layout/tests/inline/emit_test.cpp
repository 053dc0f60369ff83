// Glyph emission: runs, trimmed glyphs, justification, decorations, link
// areas and span offsets of one shaped text item.
#include "orvel-layout/inline/emit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "inline_fixtures.h"
#include "orvel-layout/inline/modifiers.h"
#include "orvel-layout/inline/shape.h"
#include "../support/units.h"

namespace orvel::layout {
namespace {

using namespace testing;

using orvel::layout::testing::kPt;

// Shapes one run and holds what its emission produced. Call emit() before texts() or lines(),
// since both read the stored frame, which is empty until then.
struct Emitted {
  TextStyles styles;
  Rc<FontTable> fonts = make_rc<FontTable>();
  ShapedText text;
  SpanMap spans;
  Frame frame;

  // The chain is taken from the member because s has already been moved from. base is the text's
  // offset in the paragraph.
  Emitted(TextStyles s, std::string_view t, size_t base = 0) : styles(std::move(s)) {
    Engine e;
    text = shape_run(e.engine, fonts, base, t, styles.chain(), Dir::Ltr, lang_of("en"),
                     std::nullopt);
    // One span numbered 7 reaches to the end of the text: with base 70000 and "ab" that end is
    // 70002, so each glyph falls inside it.
    spans.push(base + t.size(), 7);
  }
  // Replaces the stored frame, so references and item pointers from an earlier call must not be
  // used afterwards. The defaults leave the natural spacing.
  Frame& emit(double ratio = 0, double extra = 0) {
    Engine e;
    frame = emit_shaped_glyphs(e.engine, text, spans, ratio, extra);
    return frame;
  }
  // The pointers lead into the stored frame and last until the next emit().
  std::vector<const TextItem*> texts() const {
    std::vector<const TextItem*> out;
    for (const FrameEntry& entry : frame.entries())
      if (entry.item.kind() == FrameItem::Kind::Text) out.push_back(&entry.item.as_text());
    return out;
  }
  // The line shapes, as (x from, x to, y).
  std::vector<std::array<double, 3>> lines() const {
    // Rectangles, such as highlights, are skipped, so a test counts line pieces alone.
    std::vector<std::array<double, 3>> out;
    for (const FrameEntry& entry : frame.entries())
      if (entry.item.kind() == FrameItem::Kind::Shape &&
          entry.item.as_shape().geometry.kind == Geometry::Kind::Line)
        out.push_back({entry.pos.x, entry.pos.x + entry.item.as_shape().geometry.line_to.x,
                       entry.pos.y});
    return out;
  }
};

TextStyles serif(double pt = 10) {
  TextStyles s;
  s.font({"Liberation Serif"}).size_pt(pt);
  return s;
}

TEST(EmitShapedGlyphs, RunsOfOneFontSideBySide) {
  TextStyles s;
  // The é falls back to the second family, and each change of font starts a new text item, which
  // gives three items for three letters.
  s.font({"Test No Eacute", "Test Latin"}).size_pt(10);
  Emitted e(s, "aéa");
  Frame& f = e.emit();
  std::vector<const TextItem*> items = e.texts();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(std::string(items[0]->text.view()), "a");
  EXPECT_EQ(std::string(items[1]->text.view()), "é");
  // The é takes two bytes in UTF-8, at 1 to 3 of the whole text, so an offset that was not made
  // relative would be 3.
  EXPECT_EQ(items[1]->glyphs[0].range_end, 2u);  // relative to the run's text
  EXPECT_EQ(items[1]->font.info().family, "Test Latin");
  double x = 0;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(f.entries()[i].pos.x, x);
    EXPECT_DOUBLE_EQ(f.entries()[i].pos.y, *f.baseline);
    // Advances are in units of the font size, so they are scaled before being added up; each run
    // must start where the previous one ended.
    x += items[i]->glyphs[0].x_advance * items[i]->size;
  }
  EXPECT_DOUBLE_EQ(f.size.x, x);
  EXPECT_DOUBLE_EQ(f.size.x, e.text.width());
  EXPECT_GT(*f.baseline, 0);  // the cap height
  EXPECT_EQ(f.size.y, *f.baseline);  // the bottom edge is the baseline
}

TEST(EmitShapedGlyphs, TrimmedGlyphsStayWithoutAdvance) {
  Emitted e(serif(), "ab  ");
  const double ab = e.text.glyphs()[0].x_advance + e.text.glyphs()[1].x_advance;
  // Keeps glyphs 0 and 1. The trailing spaces remain in the emitted text with zero advance, so the
  // text stays whole while the width counts "ab" alone.
  e.text.narrow(0, 2);
  Frame& f = e.emit();
  std::vector<const TextItem*> items = e.texts();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(std::string(items[0]->text.view()), "ab  ");
  ASSERT_EQ(items[0]->glyphs.size(), 4u);
  EXPECT_EQ(items[0]->glyphs[2].x_advance, 0);
  EXPECT_EQ(items[0]->glyphs[3].x_advance, 0);
  EXPECT_DOUBLE_EQ(f.size.x, ab * 10 * kPt);
}

TEST(EmitShapedGlyphs, JustificationShrinksStretchesAndAddsExtra) {
  Emitted e(serif(), "a b");
  // A copy of the unjustified space, whose advance and adjustability are the base for each
  // expected value below.
  const ShapedGlyph space = e.text.glyphs()[1];
  ASSERT_GT(space.adjustability.stretch_right, 0);
  ASSERT_GT(space.adjustability.shrink_right, 0);
  const double natural = e.text.width();
  const double size = 10 * kPt;
  struct Case {
    double ratio, extra, want_space_advance;
  };
  // A negative ratio scales the shrinkability and a positive one the stretchability. The extra is
  // an absolute length, so it is divided by the font size: 2pt at 10pt adds 0.2 to the advance.
  const Case cases[] = {
      {-0.5, 0, space.x_advance - 0.5 * space.adjustability.shrink_right},
      {0.5, 0, space.x_advance + 0.5 * space.adjustability.stretch_right},
      {0.5, 2 * kPt, space.x_advance + 0.5 * space.adjustability.stretch_right +
                         (space.is_justifiable ? 2 * kPt / size : 0)},
  };
  for (const Case& c : cases) {
    Frame& f = e.emit(c.ratio, c.extra);
    const TextItem& t = *e.texts()[0];
    EXPECT_NEAR(t.glyphs[1].x_advance, c.want_space_advance, 1e-12) << c.ratio << " " << c.extra;
    // The frame changes by exactly what the space gained or lost, so the letters must have kept
    // their advances.
    EXPECT_NEAR(f.size.x, natural + (c.want_space_advance - space.x_advance) * size, 1e-9);
  }
  // Without this the last case could pass with no extra added at all.
  EXPECT_TRUE(space.is_justifiable);
}

// The extent lengthens the line at both ends; a negative one shortens it.
Decoration underline(bool evade, double extent = 0) {
  DecorationLine::Underline u;
  u.evade = evade;
  return Decoration{{u}, extent};
}

TEST(EmitShapedGlyphs, UnderlinesEvadeDescenders) {
  const double size = 10 * kPt, gap = 0.08 * size;
  TextStyles s = serif();
  s.with(text_field::kDecorations, Decorations(underline(true)));
  Emitted e(s, "gy");
  e.emit();
  const double w = e.text.width();
  auto segs = e.lines();
  ASSERT_FALSE(segs.empty());
  double covered = 0;
  for (const auto& seg : segs) {
    // Pieces shorter than 0.162 of the font size are not drawn, which is 1.62pt here.
    EXPECT_GE(seg[1] - seg[0], 0.162 * size);
    EXPECT_GT(seg[2], *e.frame.baseline);  // below the baseline
    covered += seg[1] - seg[0];
  }
  // The descender of g keeps the line off the start, that of y off most of
  // the rest, each with a gap on both sides; past y it runs to the end.
  EXPECT_GT(segs.front()[0], gap);
  EXPECT_DOUBLE_EQ(segs.back()[1], w);
  // Two descenders with a gap on either side cost at least four gaps, 3.2pt at this size, besides
  // the width of the strokes themselves.
  EXPECT_LT(covered, w - 4 * gap);

  TextStyles straight = serif();
  straight.with(text_field::kDecorations, Decorations(underline(false, 1 * kPt)));
  Emitted plain(straight, "gy");
  plain.emit();
  ASSERT_EQ(plain.lines().size(), 1u);
  // The width measured on the evading text serves here too, as both shape the same string in the
  // same font.
  EXPECT_DOUBLE_EQ(plain.lines()[0][0], -1 * kPt);
  EXPECT_DOUBLE_EQ(plain.lines()[0][1], w + 1 * kPt);
  // The line is drawn over the text: after it in the frame.
  EXPECT_EQ(plain.frame.entries().back().item.kind(), FrameItem::Kind::Shape);

  // A strike is never interrupted, whatever the glyphs.
  TextStyles struck = serif();
  struck.with(text_field::kDecorations,
              Decorations(Decoration{{DecorationLine::Strikethrough{}}, 0}));
  Emitted st(struck, "Hgy");
  st.emit();
  EXPECT_EQ(st.lines().size(), 1u);
}

TEST(EmitShapedGlyphs, EvadingPiecesBelowTheMinimumWidthAreDropped) {
  // Over "ab" no glyph reaches the underline; a negative extent leaves a
  // piece of the given length in the middle.
  const double size = 10 * kPt;
  const double w = Emitted(serif(), "ab").text.width();
  // The two lengths lie just below and just above the minimum of 0.162 of the font size.
  for (auto [length, drawn] : {std::pair{0.14 * size, false}, std::pair{0.18 * size, true}}) {
    TextStyles s = serif();
    // Half of the surplus comes off each end: w - 2 * (w - length) / 2 leaves exactly length.
    s.with(text_field::kDecorations, Decorations(underline(true, -(w - length) / 2)));
    Emitted e(s, "ab");
    e.emit();
    ASSERT_EQ(e.lines().size(), drawn ? 1u : 0u) << length;
    if (drawn) {
      EXPECT_NEAR(e.lines()[0][1] - e.lines()[0][0], length, 1e-9);
    }
  }
}

TEST(EmitShapedGlyphs, HighlightIsBehindAndReachesItsExtent) {
  DecorationLine::Highlight h;
  h.fill = Paint::black();
  TextStyles s = serif();
  s.with(text_field::kDecorations, Decorations(Decoration{{h}, 2 * kPt}));
  Emitted e(s, "ab");
  Frame& f = e.emit();
  ASSERT_GE(f.item_count(), 2u);
  const FrameEntry& first = f.entries()[0];
  ASSERT_EQ(first.item.kind(), FrameItem::Kind::Shape);
  EXPECT_DOUBLE_EQ(first.pos.x, -2 * kPt);
  const Shape& shape = first.item.as_shape();
  ASSERT_EQ(shape.geometry.kind, Geometry::Kind::Rect);
  // The extent counts on both sides, so a rectangle starting 2pt before the text is 4pt wider than
  // it.
  EXPECT_DOUBLE_EQ(shape.geometry.rect.x, e.text.width() + 4 * kPt);
  // Ascender to descender of the font, around the baseline.
  EXPECT_LT(first.pos.y, 0);
  EXPECT_GT(first.pos.y + shape.geometry.rect.y, *f.baseline);
}

TEST(EmitShapedGlyphs, LinkAreaReachesHalfTheLeading) {
  Destination d;
  d.url = Str("https://example.org");
  TextStyles s = serif();
  s.with_style(link_current_property(d));
  Emitted e(s, "ab");
  Frame& f = e.emit();
  const FrameEntry& link = f.entries().back();
  ASSERT_EQ(link.item.kind(), FrameItem::Kind::Link);
  // The default leading is 0.65 of the font size, 6.5pt here, so the area reaches 3.25pt beyond
  // the frame above and below.
  const double half = 0.65 * 10 * kPt / 2;
  EXPECT_DOUBLE_EQ(link.pos.y, -half);
  EXPECT_DOUBLE_EQ(link.item.as_link().area.y, f.size.y + 2 * half);
}

TEST(EmitShapedGlyphs, SpanOffsetsSaturate) {
  struct Case {
    uint64_t offset, property;
    uint16_t want;
  };
  // Sums are capped at 65535, the largest 16-bit value. Mere truncation would turn 70000 into
  // 4464, and a wrapping 64-bit sum would turn 3 plus UINT64_MAX into 2.
  const Case cases[] = {
      {5, 0, 5},        {70000, 0, 65535},        {65535, 1, 65535},
      {3, UINT64_MAX, 65535}, {UINT64_MAX, UINT64_MAX, 65535}, {100, 200, 300},
  };
  for (const Case& c : cases)
    EXPECT_EQ(saturated_span_offset(c.offset, c.property), c.want) << c.offset << " " << c.property;

  // A text 70,000 bytes into its span, with and without the property.
  Emitted far(serif(), "ab", 70000);
  far.emit();
  EXPECT_EQ(far.texts()[0]->glyphs[1].span, 7u);
  // The span starts at 0, so the second letter lies at 70001 and is capped.
  EXPECT_EQ(far.texts()[0]->glyphs[1].span_offset, 65535);
  TextStyles shifted = serif();
  shifted.with(text_field::kSpanOffset, SpanOffset{UINT64_MAX});
  Emitted near(shifted, "ab");
  near.emit();
  // The first glyph's own offset is 0, so the property alone brings it to the cap.
  EXPECT_EQ(near.texts()[0]->glyphs[0].span_offset, 65535);
  Emitted plain(serif(), "ab");
  plain.emit();
  EXPECT_EQ(plain.texts()[0]->glyphs[1].span_offset, 1);
}

}  // namespace
}  // namespace orvel::layout
