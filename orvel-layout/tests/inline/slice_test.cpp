/*
 * Checks how lines are cut out of a prepared paragraph. Byte ranges of it are turned into line
 * items that point at the prepared text where a cut is safe and hold freshly shaped text where it
 * is not. Byte offsets count through the whole paragraph, while safe breaks are answered as places
 * in one item's glyph list. The later tests cover taking ownership of a borrowed item and the
 * paragraph's cache of shaped hyphens.
 */
#include "orvel-layout/inline/slice.h"

#include <gtest/gtest.h>

#include "inline_fixtures.h"
#include "orvel-layout/inline/collect.h"
#include "orvel-layout/inline/prepare.h"
#include "orvel-layout/inline/shape.h"

namespace orvel::layout {
namespace {

using namespace testing;

// Must outlive the line items cut from it, since a borrowed item points into `prep`.
struct SlicePara {
  Engine e;
  TextStyles styles;
  StyleChain chain;
  ParagraphConfig config;
  Preparation prep;
};

// A run of "|" stands for a spacing item, which takes one byte of the paragraph's text: after "ab
// ab" and "|", the next run starts at byte 6.
std::unique_ptr<SlicePara> slice_prepare(const std::vector<std::string>& runs, Dir dir = Dir::Ltr,
                              const char* family = "Test Latin") {
  auto p = std::make_unique<SlicePara>();
  p->styles.font({family}).no_fallback();
  p->chain = p->styles.chain();
  p->config.dir = dir;
  Collection c;
  for (const std::string& r : runs) {
    if (r == "|")
      push_par_item(c, ParItem::spacing(5, false));
    else
      push_par_text(c, r, p->chain);
  }
  p->prep = prepare_paragraph_text(p->e.engine, p->config, std::move(c.text), c.segments, {});
  return p;
}

// Lists the ranges in stored order, so right-to-left text shows its later bytes first, as in "2-4
// 0-2 ".
std::string glyph_ranges(const ShapedText& t) {
  std::string out;
  for (const ShapedGlyph& g : t.glyphs())
    out += std::to_string(g.range_start) + "-" + std::to_string(g.range_end) + " ";
  return out;
}

TEST(FindSafeToBreak, EndsInsertionPointsAndRightToLeft) {
  auto p = slice_prepare({"ab\n"});
  const ShapedText& t = *p->prep.items[0].item.as_text();
  ASSERT_EQ(t.glyph_count(), 2u);  // the line feed draws nothing
  EXPECT_EQ(find_safe_to_break(t, 0, p->prep.view()), 0u);
  EXPECT_EQ(find_safe_to_break(t, 1, p->prep.view()), 1u);
  EXPECT_EQ(find_safe_to_break(t, 2, p->prep.view()), 2u);  // before the line feed
  EXPECT_EQ(find_safe_to_break(t, 3, p->prep.view()), 2u);

  auto fi = slice_prepare({"fia"});
  const ShapedText& lig = *fi->prep.items[0].item.as_text();
  // The ligature's one glyph covers bytes 0 to 2, so byte 1 has no glyph edge to cut at.
  EXPECT_FALSE(find_safe_to_break(lig, 1, fi->prep.view()));

  auto rtl = slice_prepare({"\u05D0\u05D1\u05D2"}, Dir::Rtl, "Liberation Serif");
  const ShapedText& r = *rtl->prep.items[0].item.as_text();
  ASSERT_EQ(r.dir, Dir::Rtl);
  ASSERT_EQ(r.glyph_count(), 3u);
  // Glyphs are stored left to right as drawn, so the text's start lies past the last glyph, and
  // its end, byte 6 after three two-byte letters, lies before the first.
  EXPECT_EQ(find_safe_to_break(r, 0, rtl->prep.view()), 3u);
  EXPECT_EQ(find_safe_to_break(r, 6, rtl->prep.view()), 0u);
  // The glyph of byte 2 is the second stored one: the cut lies after it.
  EXPECT_EQ(find_safe_to_break(r, 2, rtl->prep.view()), 2u);
}

// A search started from any glyph gives the answer of a search without
// one, and leaves its own place behind for the next.
TEST(FindSafeToBreak, AnyHintGivesTheSameAnswer) {
  std::vector<std::unique_ptr<SlicePara>> paras;
  paras.push_back(slice_prepare({"ab\n"}));
  paras.push_back(slice_prepare({"fia office waffle flies"}, Dir::Ltr, "Liberation Serif"));
  paras.push_back(slice_prepare({"\u05D0\u05D1\u05D2 \u05D3\u05D4 \u05D5"}, Dir::Rtl, "Liberation Serif"));
  for (const auto& p : paras) {
    const ShapedText& t = *p->prep.items[0].item.as_text();
    const std::string_view text = p->prep.view();
    for (size_t i = 0; i <= text.size(); ++i) {
      // Skips UTF-8 continuation bytes, whose top two bits are 10: each Hebrew letter has one, and
      // a cut there would split the letter.
      if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
      const std::optional<size_t> plain = find_safe_to_break(t, i, text);
      for (size_t hint = 0; hint <= t.glyph_count() + 2; ++hint) {
        size_t place = hint;
        EXPECT_EQ(find_safe_to_break(t, i, text, &place), plain) << text << " at " << i << " from " << hint;
        size_t again = place;
        EXPECT_EQ(find_safe_to_break(t, i, text, &again), plain) << text << " at " << i;
        EXPECT_EQ(again, place) << "a search from its own place stays there";
      }
    }
  }
}

TEST(ReshapeSlice, BorrowsWhatIsSafeAndReshapesTheRest) {
  auto p = slice_prepare({"ab ab", "|", "fia"});
  std::vector<LineItem> items;
  std::optional<ShapedText> fallback;
  // Counts the shaping plans built so far; the same count after both borrowing cuts shows that
  // neither built one.
  size_t built = shape_plans_built();
  reshape_slice(p->e.engine, p->prep, 0, 6, {6, 6}, items, fallback, false);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FALSE(items[0].is_owned());
  EXPECT_EQ(&items[0].item(), &p->prep.items[0].item);
  EXPECT_FALSE(items[1].is_owned());

  // A cut inside the first run, at a safe position: borrowed glyphs.
  items.clear();
  reshape_slice(p->e.engine, p->prep, 3, 5, {5, 5}, items, fallback, false);
  ASSERT_EQ(items.size(), 1u);
  const ShapedText* cut = items[0].item().as_text();
  EXPECT_TRUE(cut->borrows());
  EXPECT_EQ(cut->text, "ab");
  EXPECT_EQ(glyph_ranges(*cut), "3-4 4-5 ");
  EXPECT_EQ(shape_plans_built(), built);

  // A cut inside the ligature: shaped again, the ligature broken up.
  items.clear();
  // "fia" lies at bytes 6 to 9 and its ligature covers 6 to 8. Starting at 7 leaves "ia", which
  // needs a glyph of its own for the i.
  reshape_slice(p->e.engine, p->prep, 7, 9, {9, 9}, items, fallback, false);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FALSE(items[0].item().as_text()->borrows());
  EXPECT_EQ(glyph_ranges(*items[0].item().as_text()), "7-8 8-9 ");
}

TEST(ReshapeSlice, FallbackTrimAndReverse) {
  auto p = slice_prepare({"ab  ", "|", "cd"});
  std::vector<LineItem> items;
  std::optional<ShapedText> fallback;
  // An empty range gives no item, but it fills the fallback with a text of no glyphs.
  reshape_slice(p->e.engine, p->prep, 1, 1, {1, 1}, items, fallback, false);
  EXPECT_TRUE(items.empty());
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->glyph_count(), 0u);

  // Trailing spaces keep their text and lose their glyphs.
  reshape_slice(p->e.engine, p->prep, 0, 4, {2, 4}, items, fallback, false);
  ASSERT_EQ(items.size(), 1u);
  const ShapedText* t = items[0].item().as_text();
  EXPECT_EQ(t->text, "ab  ");
  EXPECT_EQ(glyph_ranges(*t), "0-1 1-2 ");
  EXPECT_EQ(p->prep.items[0].item.as_text()->glyph_count(), 4u);

  items.clear();
  // The last flag reverses the order of the items: "cd" with index 2 comes first and "ab  " with
  // index 0 last.
  reshape_slice(p->e.engine, p->prep, 0, 7, {7, 7}, items, fallback, true);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].index, 2u);
  EXPECT_EQ(items[2].index, 0u);

  // Right to left: the trimmed glyphs are those at the front.
  auto r = slice_prepare({"\u05D0\u05D1 "}, Dir::Rtl, "Liberation Serif");
  items.clear();
  // Two letters of two bytes and a space make 5 bytes. The glyphs are to end at 4, so the space's
  // glyph 4-5, stored first, goes.
  reshape_slice(r->e.engine, r->prep, 0, 5, {4, 5}, items, fallback, false);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(glyph_ranges(*items[0].item().as_text()), "2-4 0-2 ");
}

TEST(MakeLineItemOwned, CopiesOnlyBorrowedText) {
  auto p = slice_prepare({"ab", "|"});
  LineItem text{0, &p->prep.items[0].item, nullptr};
  ShapedText* own = make_line_item_owned(text);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(text.is_owned());
  own->glyphs_mut()[0].x_advance = 9;
  EXPECT_EQ(p->prep.items[0].item.as_text()->glyphs()[0].x_advance, 0.5);
  // Spacing has no text to own, so the call returns null and leaves the item borrowed.
  LineItem spacing{1, &p->prep.items[1].item, nullptr};
  EXPECT_EQ(make_line_item_owned(spacing), nullptr);
  EXPECT_FALSE(spacing.is_owned());
}

TEST(ShapeHyphen, SoftAndHardFromTheTextsFont) {
  auto p = slice_prepare({"ab"});
  const ShapedText& like = *p->prep.items[0].item.as_text();
  std::optional<ShapedText> soft = shape_hyphen(p->e.engine, p->prep, false, like, true, 2);
  ASSERT_TRUE(soft);
  EXPECT_EQ(soft->text, "\u00AD");
  ASSERT_EQ(soft->glyph_count(), 1u);
  EXPECT_EQ(soft->glyphs()[0].c, 0xADu);
  EXPECT_DOUBLE_EQ(soft->glyphs()[0].x_advance, 0.333);
  // U+00AD takes two bytes in UTF-8, so a hyphen placed at 2 covers 2 to 4.
  EXPECT_EQ(soft->glyphs()[0].range_start, 2u);
  EXPECT_EQ(soft->glyphs()[0].range_end, 4u);

  std::optional<ShapedText> hard = shape_hyphen(p->e.engine, p->prep, false, like, false, 0);
  ASSERT_TRUE(hard);
  EXPECT_EQ(hard->text, "-");
  EXPECT_EQ(hard->glyphs()[0].range_end, 1u);
  // One entry for the soft and one for the hard hyphen; asking again at another base adds none.
  EXPECT_EQ(p->prep.hyphens.size(), 2u);
  shape_hyphen(p->e.engine, p->prep, false, like, true, 7);
  EXPECT_EQ(p->prep.hyphens.size(), 2u);
}

// The cache reuses one placed hyphen while no caller holds it, and never
// moves one a caller still holds.
TEST(ShapeHyphen, AHeldHyphenKeepsItsPlace) {
  auto p = slice_prepare({"ab"});
  const ShapedText& like = *p->prep.items[0].item.as_text();
  auto at = [&](size_t base) { return shape_hyphen(p->e.engine, p->prep, false, like, true, base); };
  std::optional<ShapedText> held = at(2);
  // Asked for while `held` is alive, so it must not shift the first one's ranges.
  std::optional<ShapedText> next = at(5);
  ASSERT_TRUE(held && next);
  EXPECT_EQ(held->glyphs()[0].range_start, 2u);
  EXPECT_EQ(next->base, 5u);
  EXPECT_EQ(next->glyphs()[0].range_start, 5u);
  EXPECT_EQ(next->glyphs()[0].range_end, 7u);
  held.reset();
  next.reset();
  // With both results released, each further placing must give ranges from its new base, not ones
  // left over from the last.
  for (size_t base : {9u, 11u}) {
    std::optional<ShapedText> h = at(base);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->glyphs()[0].range_start, base);
  }
  // Placing at 0 hands out the unplaced hyphen.
  EXPECT_EQ(at(0)->glyphs()[0].range_start, 0u);
}

}  // namespace
}  // namespace orvel::layout
