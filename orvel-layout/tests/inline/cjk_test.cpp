// How far glyphs give when a line is justified, and which glyphs are CJK
// punctuation.
#include <gtest/gtest.h>

#include <cmath>

#include "orvel-layout/inline/cjk.h"

namespace orvel::layout {
namespace {

using library::JustificationLimits;
using library::Length;
using library::Limits;
using library::Rel;

// This is 11pt at 127 units to the point. Advances are in em, so the size matters where an
// absolute length has to be converted.
constexpr double kCjkSize = 11 * 127.0;

ShapedGlyph cjk_glyph(char32_t c, double advance) {
  ShapedGlyph g;
  g.c = c;
  g.x_advance = advance;
  return g;
}

TEST(GlyphAdjustability, SpacesTakeSpacingAndTrackingLimits) {
  // The default limits let a space grow to 150% and shrink to two thirds of its width, so 0.25
  // gives 0.125 and 0.25 / 3.
  JustificationLimits defaults;
  Adjustability space = glyph_adjustability(cjk_glyph(' ', 0.25), CjkPunctStyle::Simplified, defaults,
                                            kCjkSize, true);
  EXPECT_DOUBLE_EQ(space.stretch_right, 0.125);
  EXPECT_NEAR(space.shrink_right, 0.25 / 3, 1e-12);
  EXPECT_EQ(space.stretch_left, 0);
  EXPECT_EQ(space.shrink_left, 0);

  JustificationLimits no_min;
  // A minimum of 0% does not let a space vanish: the shrink stops at three quarters of its width,
  // 0.1875 of 0.25.
  no_min.spacing = Limits<Rel>{Rel{{}, {0}}, Rel{{}, {1.5}}};
  EXPECT_DOUBLE_EQ(glyph_adjustability(cjk_glyph(' ', 0.25), CjkPunctStyle::Simplified, no_min, kCjkSize,
                                       true).shrink_right,
                   0.75 * 0.25);

  JustificationLimits tracked;
  // The negative minimum comes back as a positive shrink. A space adds tracking to its own limits,
  // so it stretches by 0.125 + 0.02 = 0.145.
  tracked.tracking = Limits<Length>{Length{0, -0.01}, Length{0, 0.02}};
  Adjustability letter = glyph_adjustability(cjk_glyph('a', 0.5), CjkPunctStyle::Simplified, tracked,
                                             kCjkSize, true);
  EXPECT_DOUBLE_EQ(letter.stretch_right, 0.02);
  EXPECT_DOUBLE_EQ(letter.shrink_right, 0.01);
  EXPECT_EQ(glyph_adjustability(cjk_glyph('f', 0.5), CjkPunctStyle::Simplified, tracked, kCjkSize, false),
            Adjustability{});
  Adjustability spaced = glyph_adjustability(cjk_glyph(' ', 0.25), CjkPunctStyle::Simplified, tracked,
                                             kCjkSize, true);
  EXPECT_DOUBLE_EQ(spaced.stretch_right, 0.125 + 0.02);
  EXPECT_NEAR(spaced.shrink_right, 0.25 / 3 + 0.01, 1e-12);

  // An absolute limit over a zero size counts nothing rather than infinity.
  JustificationLimits absolute;
  absolute.tracking = Limits<Length>{Length{}, Length{127, 0}};
  EXPECT_EQ(glyph_adjustability(cjk_glyph('a', 0.5), CjkPunctStyle::Simplified, absolute, 0, true)
                .stretch_right,
            0);
}

TEST(GlyphAdjustability, CjkPunctuationGivesItsEmptyPart) {
  // A full-width mark gives up its blank part: on the left for an opening mark such as U+300C, on
  // the right for U+300D, and a quarter on either side where the mark is centred. Curly quotes are
  // shared with Western text, so U+2019 gives at an advance of 1 but not at 0.3.
  struct Case {
    char32_t c;
    double advance;
    CjkPunctStyle style;
    Adjustability shrink;  // stretch is always 0 here
  } cases[] = {
      {0xFF0C, 1, CjkPunctStyle::Simplified, {0, 0, 0, 0.5}},
      {0xFF0C, 1, CjkPunctStyle::Japanese, {0, 0, 0, 0.5}},
      {0xFF0C, 1, CjkPunctStyle::Traditional, {0, 0, 0.25, 0.25}},
      {0xFF01, 1, CjkPunctStyle::Simplified, {0, 0, 0, 0.5}},
      {0xFF01, 1, CjkPunctStyle::Traditional, {}},
      {0xFF1F, 1, CjkPunctStyle::Japanese, {}},
      {0x300C, 1, CjkPunctStyle::Traditional, {0, 0, 0.5, 0}},
      {0x300D, 1, CjkPunctStyle::Traditional, {0, 0, 0, 0.5}},
      {0x30FB, 1, CjkPunctStyle::Japanese, {0, 0, 0.25, 0.25}},
      {0x2019, 1, CjkPunctStyle::Simplified, {0, 0, 0, 0.5}},
      {0x2019, 0.3, CjkPunctStyle::Simplified, {}},
      {0x201C, 1, CjkPunctStyle::Simplified, {0, 0, 0.5, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(glyph_adjustability(cjk_glyph(c.c, c.advance), c.style, {}, kCjkSize, true), c.shrink)
        << std::hex << static_cast<uint32_t>(c.c) << " style " << static_cast<int>(c.style);
}

TEST(CjkPunctuation, TheThreeTests) {
  // The advance and the third argument are added before the test for full width, so 0.7 + 0.3
  // passes and 0.7 + 0 does not.
  EXPECT_TRUE(cjk_punct_left_aligned(0x2019, 0.7, 0.3, CjkPunctStyle::Simplified));
  EXPECT_FALSE(cjk_punct_left_aligned(0x2019, 0.7, 0, CjkPunctStyle::Simplified));
  EXPECT_FALSE(cjk_punct_left_aligned(0x3002, 1, 0, CjkPunctStyle::Traditional));
  EXPECT_TRUE(cjk_punct_opening(0xFF08, 0));
  EXPECT_TRUE(cjk_punct_opening(0x2018, 1));
  // A NaN advance must not pass for full width.
  EXPECT_FALSE(cjk_punct_opening(0x2018, NAN));
  // The middle dot counts even at a narrow 0.3.
  EXPECT_TRUE(is_cjk_punctuation(cjk_glyph(0x00B7, 0.3)));
  EXPECT_TRUE(is_cjk_punctuation(cjk_glyph(0xFF1F, 1)));
  EXPECT_FALSE(is_cjk_punctuation(cjk_glyph(0x6F22, 1)));
}

}  // namespace
}  // namespace orvel::layout
