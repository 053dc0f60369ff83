// Line commit: hanging punctuation, justification, fractional spacing,
// alignment, item order and line-number tags of one committed line.
#include "orvel-layout/inline/commit.h"

#include <gtest/gtest.h>

#include "inline_fixtures.h"
#include "orvel-layout/inline/shape.h"
#include <deque>

// GCC 12 reports the empty box of a fractional spacing item as maybe
// uninitialized when the item is moved; the optional holds nothing.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace orvel::layout {
namespace {

using namespace testing;

constexpr double kPt = 127;

// A line made by hand from shaped words and other items, in visual order.
struct Line {
  TextStyles styles;
  Rc<FontTable> fonts = make_rc<FontTable>();
  std::deque<ParItem> items;
  ParagraphConfig config;
  Preparation prep;
  InlineLine line;

  Line() {
    styles.font({"Liberation Serif"}).size_pt(10);
    prep.config = &config;
  }
  Line& text(std::string_view t, Dir dir = Dir::Ltr, size_t index = 0) {
    Engine e;
    items.push_back(ParItem::text(
        shape_run(e.engine, fonts, 0, t, styles.chain(), dir, lang_of("en"), std::nullopt)));
    return push(index);
  }
  Line& item(ParItem it, size_t index = 0) {
    items.push_back(std::move(it));
    return push(index);
  }
  Line& push(size_t index) {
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

double advance_of(const Line& l, size_t item, size_t glyph) {
  const ShapedText& t = *l.items[item].as_text();
  return t.glyphs()[glyph].x_advance * t.glyphs()[glyph].size;
}

TEST(CommitLine, PeriodHangsIntoTheRightMargin) {
  const double w = 100 * kPt;
  Line ragged;
  ragged.config.align = 2;  // right: the remaining space shows left of the text
  ragged.text("end.");
  Frame f = ragged.commit(w);
  const double period = advance_of(ragged, 0, 3);
  EXPECT_NEAR(f.entries()[0].pos.x, w - ragged.line.width + 0.8 * period, 1e-9);

  // A lone glyph never hangs.
  Line lone;
  lone.config.align = 2;
  lone.text(".");
  Frame g = lone.commit(w);
  EXPECT_NEAR(g.entries()[0].pos.x, w - lone.line.width, 1e-9);

  // Without overhang the period stays inside.
  Line off;
  off.config.align = 2;
  off.styles.with(text_field::kOverhang, false);
  off.text("end.");
  EXPECT_NEAR(off.commit(w).entries()[0].pos.x, w - off.line.width, 1e-9);
}

TEST(CommitLine, AlignmentFractionsAndIndent) {
  const double w = 100 * kPt;
  Line center;
  center.config.align = 1;
  center.text("ab");
  EXPECT_NEAR(center.commit(w).entries()[0].pos.x, (w - center.line.width) / 2, 1e-9);

  // Right to left, the hanging indent is part of the line's width already.
  Line rtl;
  rtl.config.dir = Dir::Rtl;
  rtl.config.hanging_indent = 5 * kPt;
  rtl.text("ab");
  EXPECT_NEAR(rtl.commit(w).entries()[0].pos.x, 0, 1e-9);
  Line ltr;
  ltr.config.hanging_indent = 5 * kPt;
  ltr.text("ab");
  EXPECT_NEAR(ltr.commit(w).entries()[0].pos.x, 5 * kPt, 1e-9);

  // A justified line with fractional spacing is not stretched: the
  // fraction takes the rest, so the second word ends at the edge.
  Line fr;
  fr.line.justify = true;
  fr.text("a b").item(ParItem::fr_spacing(1)).text("c");
  Frame f = fr.commit(w);
  const double c = fr.items[2].as_text()->width();
  EXPECT_NEAR(f.entries().back().pos.x, w - c, 1e-6);
  // The space keeps its natural advance.
  EXPECT_EQ(f.entries()[0].item.as_text().glyphs[1].x_advance,
            fr.items[0].as_text()->glyphs()[1].x_advance);
}

TEST(CommitLine, LogicalOrderAtVisualPositions) {
  Line l;
  l.text("ab", Dir::Ltr, 3).text("cd", Dir::Ltr, 1);
  Frame f = l.commit(100 * kPt);
  ASSERT_EQ(f.item_count(), 2u);
  // "cd" (index 1) comes first, at its visual place after "ab".
  EXPECT_EQ(std::string(f.entries()[0].item.as_text().text.view()), "cd");
  EXPECT_NEAR(f.entries()[0].pos.x, l.items[0].as_text()->width(), 1e-9);
  EXPECT_NEAR(f.entries()[1].pos.x, 0, 1e-9);
}

TEST(CommitLine, LineNumbersPutTwoTagsFirst) {
  Line l;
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
