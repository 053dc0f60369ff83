/*
 * Checks how prepare_paragraph_text cuts collected content into items by direction, script and
 * inline object, and how it adds space where Han and Latin glyphs meet. prepared() gathers the
 * pieces into one text, gives it a span and runs the preparation; ranges() reduces the result to
 * ranges a test can compare. Offsets count UTF-8 bytes, while glyph measures are in ems. Two cases
 * call prepare_paragraph_text directly, because prepared() can express neither a tag nor any
 * setting but the direction.
 */
#include "orvel-layout/inline/prepare.h"

#include <gtest/gtest.h>

#include "inline_fixtures.h"
#include "orvel-layout/inline/collect.h"
#include "orvel-library/text/script.h"

namespace orvel::layout {
namespace {

using namespace testing;

// A paragraph of text pieces, each with its own chain, and optional frames
// between them (a null chain marks an inline frame).
struct PreparePara {
  Engine e;
  ParagraphConfig config;
  Preparation prep;
};

// The chain is held by raw pointer, so it must stay alive through the call to prepared(). The text
// of a frame piece is never read.
struct PreparePiece {
  std::string text;
  const StyleChain* styles = nullptr;  // null: a frame of 10 units
};

// The engine and config are returned together with the preparation, so they live as long as the
// items a test inspects.
std::unique_ptr<PreparePara> prepared(std::vector<PreparePiece> pieces, Dir dir = Dir::Ltr) {
  auto p = std::make_unique<PreparePara>();
  p->config.dir = dir;
  Collection c;
  for (const PreparePiece& piece : pieces) {
    if (piece.styles)
      push_par_text(c, piece.text, *piece.styles);
    else
      push_par_item(c, ParItem::frame(Frame(Size{10, 10})));
  }
  // One detached span covers the whole text. Its length must be taken here, before the next
  // statement moves the text away.
  c.spans.push(c.text.size(), kDetachedSpan);
  p->prep = prepare_paragraph_text(p->e.engine, p->config, std::move(c.text), c.segments,
                                   std::move(c.spans));
  return p;
}

std::vector<std::pair<size_t, size_t>> ranges(const Preparation& prep) {
  std::vector<std::pair<size_t, size_t>> out;
  for (const PreparedItem& i : prep.items) out.push_back({i.start, i.end});
  return out;
}

TEST(PrepareParagraph, RunsByLevelAndScript) {
  TextStyles s;
  s.font({"Liberation Serif"});
  StyleChain chain = s.chain();
  using R = std::vector<std::pair<size_t, size_t>>;

  auto latin = prepared({{"Hello world", &chain}});
  EXPECT_FALSE(latin->prep.bidi);
  EXPECT_EQ(ranges(latin->prep), R({{0, 11}}));

  // Three letters and a space take 4 bytes and the three Hebrew letters 2 bytes each, so the
  // direction changes at 4 and the text ends at 10.
  auto mixed = prepared({{"abc \u05D0\u05D1\u05D2", &chain}});
  ASSERT_TRUE(mixed->prep.bidi);
  EXPECT_EQ(ranges(mixed->prep), R({{0, 4}, {4, 10}}));
  EXPECT_EQ(mixed->prep.items[1].item.as_text()->dir, Dir::Rtl);
  EXPECT_EQ(mixed->prep.items[0].item.as_text()->dir, Dir::Ltr);

  // Text that runs wholly in the paragraph's own direction needs no bidi data, even right to left;
  // the item still reports Rtl.
  auto arabic = prepared({{"\u0633\u0644\u0627\u0645", &chain}}, Dir::Rtl);
  EXPECT_FALSE(arabic->prep.bidi);
  EXPECT_EQ(arabic->prep.items[0].item.as_text()->dir, Dir::Rtl);

  // Punctuation joins the run before it.
  auto scripts = prepared({{"\u4E2D\u6587, abc", &chain}});
  EXPECT_EQ(ranges(scripts->prep), R({{0, 8}, {8, 11}}));

  TextStyles fixed = s;
  // A script fixed by the style replaces detection, so 6 bytes of Han and 3 of Latin stay one
  // item.
  fixed.with(text_field::kScript, SmartScript::of(WritingScript{{'l', 'a', 't', 'n'}, 4}));
  StyleChain fixed_chain = fixed.chain();
  auto one = prepared({{"\u4E2D\u6587abc", &fixed_chain}});
  EXPECT_EQ(ranges(one->prep), R({{0, 9}}));
}

TEST(PrepareParagraph, ItemsTableAndTags) {
  TextStyles s;
  StyleChain chain = s.chain();
  auto p = prepared({{"ab", &chain}, {"", nullptr}, {"c", &chain}});
  using R = std::vector<std::pair<size_t, size_t>>;
  // The frame takes up three bytes of the paragraph text, which is why "c" starts at 5 and
  // item_of_byte names item 1 three times.
  EXPECT_EQ(ranges(p->prep), R({{0, 2}, {2, 5}, {5, 6}}));
  EXPECT_EQ(p->prep.item_of_byte, std::vector<uint32_t>({0, 0, 1, 1, 1, 2}));
  // An offset past the end gives item 0 instead of failing.
  EXPECT_EQ(p->prep.item_index_at(99), 0u);

  Engine e;
  ParagraphConfig config;
  Collection c;
  Tag tag;
  push_par_item(c, ParItem::tag(tag));
  Preparation tags = prepare_paragraph_text(e.engine, config, std::move(c.text), c.segments, {});
  ASSERT_EQ(tags.items.size(), 1u);
  EXPECT_EQ(tags.items[0].item.kind(), ParItem::Kind::Tag);
  // A tag takes no bytes, so it has an item but no entry in item_of_byte.
  EXPECT_EQ(tags.items[0].start, tags.items[0].end);
  EXPECT_TRUE(tags.item_of_byte.empty());
}

TEST(PrepareParagraph, CjkLatinSpacing) {
  TextStyles s;
  s.font({"Test CJK"}).no_fallback();
  TextStyles sup = s;
  ShiftSettings settings;
  settings.kind = ShiftKind::Super;
  settings.typographic = false;
  sup.with(text_field::kScriptShift, ScriptShift{settings});
  StyleChain chain = s.chain(), sup_chain = sup.chain();

  auto glyph = [](const PreparePara& p, size_t item, size_t g) {
    return p.prep.items[item].item.as_text()->glyphs()[g];
  };
  auto han_latin = prepared({{"\u4E2DA", &chain}});
  // The Han glyph is 1 em wide and carries the quarter-em gap itself; half of that gap, 0.125, may
  // shrink away.
  EXPECT_DOUBLE_EQ(glyph(*han_latin, 0, 0).x_advance, 1.25);
  EXPECT_DOUBLE_EQ(glyph(*han_latin, 0, 0).adjustability.shrink_right, 0.125);

  auto latin_han = prepared({{"A\u4E2D", &chain}});
  EXPECT_DOUBLE_EQ(glyph(*latin_han, 1, 0).x_advance, 1.25);
  // With the Latin first, the gap lies before the Han glyph, so the glyph is also shifted by 0.25
  // to keep the space on its left.
  EXPECT_DOUBLE_EQ(glyph(*latin_han, 1, 0).x_offset, 0.25);
  EXPECT_TRUE(glyph(*latin_han, 0, 0).is_justifiable);

  // No gap is added when a space, a frame or a script shift comes between the two; the Han glyph
  // keeps its 1 em.
  auto spaced = prepared({{"\u4E2D A", &chain}});
  EXPECT_DOUBLE_EQ(glyph(*spaced, 0, 0).x_advance, 1.0);

  auto boxed = prepared({{"\u4E2D", &chain}, {"", nullptr}, {"A", &chain}});
  EXPECT_DOUBLE_EQ(glyph(*boxed, 0, 0).x_advance, 1.0);

  auto superscript = prepared({{"\u4E2D", &chain}, {"A", &sup_chain}});
  EXPECT_DOUBLE_EQ(glyph(*superscript, 0, 0).x_advance, 1.0);

  ParagraphConfig off;
  off.cjk_latin_spacing = false;
  Engine e;
  Collection c;
  push_par_text(c, "\u4E2DA", chain);
  Preparation plain = prepare_paragraph_text(e.engine, off, std::move(c.text), c.segments, {});
  EXPECT_DOUBLE_EQ(plain.items[0].item.as_text()->glyphs()[0].x_advance, 1.0);
}

}  // namespace
}  // namespace orvel::layout
