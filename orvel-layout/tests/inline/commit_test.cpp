// Line commit: hanging punctuation, justification, fractional spacing,
// alignment, item order and line-number tags of one committed line.
#include "orvel-layout/inline/commit.h"

#include <gtest/gtest.h>

#include "inline_fixtures.h"
#include "orvel-library/layout/box.h"
#include "orvel-layout/inline/shape.h"
#include <deque>
#include "../support/units.h"

// GCC 12 reports the empty box of a fractional spacing item as maybe
// uninitialized when the item is moved; the optional holds nothing.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace orvel::layout {
namespace {

using namespace testing;

using orvel::layout::testing::kPt;

// A line made by hand from shaped words and other items, in visual order.
struct CommitLine {
  TextStyles styles;
  Rc<FontTable> fonts = make_rc<FontTable>();
  std::deque<ParItem> items;
  ParagraphConfig config;
  Preparation prep;
  InlineLine line;

  CommitLine() {
    styles.font({"Liberation Serif"}).size_pt(10);
    prep.config = &config;
  }
  CommitLine& text(std::string_view t, Dir dir = Dir::Ltr, size_t index = 0) {
    Engine e;
    items.push_back(ParItem::text(
        shape_run(e.engine, fonts, 0, t, styles.chain(), dir, lang_of("en"), std::nullopt)));
    return push(index);
  }
  CommitLine& item(ParItem it, size_t index = 0) {
    items.push_back(std::move(it));
    return push(index);
  }
  CommitLine& push(size_t index) {
    line.items.push_back(LineItem{index ? index : line.items.size() + 1, &items.back(), nullptr});
    if (const ShapedText* t = items.back().as_text()) line.width += t->width();
    if (const SpacingItem* s = items.back().as_spacing()) line.width += s->amount;
    if (const Frame* f = items.back().as_frame()) line.width += f->size.x;
    return *this;
  }
  Frame commit(double width) {
    Engine e;
    SplitLocator split;
    auto r = commit_line(e.engine, prep, line, width, 1e9, split);
    EXPECT_TRUE(r.ok());
    return r ? *r : Frame();
  }
};

double advance_of(const CommitLine& l, size_t item, size_t glyph) {
  const ShapedText& t = *l.items[item].as_text();
  return t.glyphs()[glyph].x_advance * t.glyphs()[glyph].size;
}

TEST(CommitLine, PeriodHangsIntoTheRightMargin) {
  const double w = 100 * kPt;
  CommitLine ragged;
  ragged.config.align = 2;  // right: the remaining space shows left of the text
  ragged.text("end.");
  Frame f = ragged.commit(w);
  const double period = advance_of(ragged, 0, 3);
  EXPECT_NEAR(f.entries()[0].pos.x, w - ragged.line.width + 0.8 * period, 1e-9);

  // A lone glyph never hangs.
  CommitLine lone;
  lone.config.align = 2;
  lone.text(".");
  Frame g = lone.commit(w);
  EXPECT_NEAR(g.entries()[0].pos.x, w - lone.line.width, 1e-9);

  // Without overhang the period stays inside.
  CommitLine off;
  off.config.align = 2;
  off.styles.with(text_field::kOverhang, false);
  off.text("end.");
  EXPECT_NEAR(off.commit(w).entries()[0].pos.x, w - off.line.width, 1e-9);
}

TEST(CommitLine, AlignmentFractionsAndIndent) {
  const double w = 100 * kPt;
  CommitLine center;
  center.config.align = 1;
  center.text("ab");
  EXPECT_NEAR(center.commit(w).entries()[0].pos.x, (w - center.line.width) / 2, 1e-9);

  // Right to left, the hanging indent is part of the line's width already.
  CommitLine rtl;
  rtl.config.dir = Dir::Rtl;
  rtl.config.hanging_indent = 5 * kPt;
  rtl.text("ab");
  EXPECT_NEAR(rtl.commit(w).entries()[0].pos.x, 0, 1e-9);
  // Start in a right-to-left paragraph is the right edge (as configured), so
  // all the remaining space is left of the text.
  CommitLine start;
  start.config.dir = Dir::Rtl;
  start.config.align = 2;
  start.text("ab", Dir::Rtl);
  EXPECT_NEAR(start.commit(w).entries()[0].pos.x, w - start.line.width, 1e-9);
  CommitLine ltr;
  ltr.config.hanging_indent = 5 * kPt;
  ltr.text("ab");
  EXPECT_NEAR(ltr.commit(w).entries()[0].pos.x, 5 * kPt, 1e-9);

  // A justified line with fractional spacing is not stretched: the
  // fraction takes the rest, so the second word ends at the edge.
  CommitLine fr;
  fr.line.justify = true;
  fr.text("a b").item(ParItem::fr_spacing(1)).text("c");
  Frame f = fr.commit(w);
  const double c = fr.items[2].as_text()->width();
  EXPECT_NEAR(f.entries().back().pos.x, w - c, 1e-6);
  // The space keeps its natural advance.
  EXPECT_EQ(f.entries()[0].item.as_text().glyphs[1].x_advance,
            fr.items[0].as_text()->glyphs()[1].x_advance);
}

// The width of a committed line's text, justification included.
double text_width(const Frame& f) {
  double w = 0;
  for (const auto& e : f.entries()) {
    if (e.item.kind() != FrameItem::Kind::Text) continue;
    const TextItem& t = e.item.as_text();
    for (const Glyph& g : t.glyphs) w += g.x_advance * t.size;
  }
  return w;
}

TEST(CommitLine, JustificationStretchesByTheOverhangAndShrinksAtMostFully) {
  const double w = 100 * kPt;
  // A justified line ending in a period fills the width and, since the
  // period hangs, stretches by its overhang more.
  CommitLine hung;
  hung.line.justify = true;
  hung.text("a b c.");
  CommitLine flat;
  flat.line.justify = true;
  flat.styles.with(text_field::kOverhang, false);
  flat.text("a b c.");
  const double period = advance_of(hung, 0, 5);
  EXPECT_NEAR(text_width(flat.commit(w)), w, 1e-6);
  EXPECT_NEAR(text_width(hung.commit(w)), w + 0.8 * period, 1e-6);

  // An overfull line shrinks, but never past a ratio of -1: at half and at
  // a third of its width it is just as wide, narrower than it was and still
  // wider than the line.
  CommitLine half, third;
  half.text("aaaa bbbb cccc dddd");
  third.text("aaaa bbbb cccc dddd");
  const double natural = half.line.width;
  const double at_half = text_width(half.commit(natural / 2));
  EXPECT_LT(at_half, natural);
  EXPECT_GT(at_half, natural / 2);
  EXPECT_NEAR(text_width(third.commit(natural / 3)), at_half, 1e-6);
}

TEST(CommitLine, AFractionalBoxGetsExactlyItsShare) {
  const double w = 100 * kPt;
  // Beside 1fr of plain spacing a 2fr box is laid out two thirds of what the
  // text leaves wide, so the last word ends at the edge only if the box
  // took exactly its share.
  BoxElem box;
  box.width = Sizing::of_fr(Fr{1});
  CommitLine l;
  l.text("a").item(ParItem::fr_spacing(1)).item(
      ParItem::fr_spacing(2, FrBox{make_content(std::move(box)), Locator{}, StyleChain()}));
  l.text("b");
  Frame f = l.commit(w);
  const FrameEntry* b = nullptr;
  for (const FrameEntry& e : f.entries())
    if (e.item.kind() == FrameItem::Kind::Text && e.item.as_text().text.view() == "b") b = &e;
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->pos.x, w - l.items[3].as_text()->width(), 1e-6);
}

TEST(CommitLine, LogicalOrderAtVisualPositions) {
  CommitLine l;
  l.text("ab", Dir::Ltr, 3).text("cd", Dir::Ltr, 1);
  Frame f = l.commit(100 * kPt);
  ASSERT_EQ(f.item_count(), 2u);
  // "cd" (index 1) comes first, at its visual place after "ab".
  EXPECT_EQ(std::string(f.entries()[0].item.as_text().text.view()), "cd");
  EXPECT_NEAR(f.entries()[0].pos.x, l.items[0].as_text()->width(), 1e-9);
  EXPECT_NEAR(f.entries()[1].pos.x, 0, 1e-9);
}

TEST(CommitLine, LineNumbersPutTwoTagsFirst) {
  CommitLine l;
  l.config.line_number_marker = make_rc<ParLineMarker>();
  l.text("ab");
  Frame f = l.commit(100 * kPt);
  ASSERT_EQ(f.item_count(), 3u);
  ASSERT_EQ(f.entries()[0].item.kind(), FrameItem::Kind::Tag);
  ASSERT_EQ(f.entries()[1].item.kind(), FrameItem::Kind::Tag);
  EXPECT_EQ(f.entries()[0].item.as_tag().kind, Tag::Kind::Start);
  EXPECT_EQ(f.entries()[1].item.as_tag().kind, Tag::Kind::End);
  EXPECT_EQ(f.entries()[0].pos, (Point{0, *f.baseline}));
  EXPECT_EQ(f.entries()[1].item.as_tag().location,
            *f.entries()[0].item.as_tag().content.as_content().header->location);
}

}  // namespace
}  // namespace orvel::layout
