// Fractions, binomial stacks and skewed fractions over the fixture font
// at 10pt: axis 2.5pt, rule 0.5pt, numerator shift 4pt (display 6.8pt),
// denominator shift 3.5pt (6.9pt), gap minimums 0.4pt (1.2pt); stack
// shifts 4.5pt and 3.5pt, stack gap 3pt; skewed gaps 3pt across and 1pt
// down. Expected positions are in points, worked out by hand.
#include <gtest/gtest.h>

#include "construct_fixture.h"
#include "orvel-layout/math/constructs.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::layout::math {
namespace {

using namespace testing;
using library::math::FractionItem;
using library::math::SkewedFractionItem;

MathIrItem fraction(const StyleChain& chain, MathIrItem num, MathIrItem denom, bool rule = true) {
  return component(chain, std::make_unique<FractionItem>(
                              FractionItem{std::move(num), std::move(denom), 0.1, rule}));
}

struct RuleBand {
  double x, y, length, thickness;  // the centre line's start, in points
  bool rect;
};

std::optional<RuleBand> fraction_rule_of(const Frame& frame) {
  for (const Placed& p : flatten(frame)) {
    if (p.kind != FrameItem::Kind::Shape) continue;
    const Shape& s = *p.shape;
    if (s.geometry.kind == Geometry::Kind::Line)
      return RuleBand{p.pos.x / kPt, p.pos.y / kPt, s.geometry.line_to.x / kPt,
                      s.stroke->thickness / kPt, false};
    return RuleBand{p.pos.x / kPt, (p.pos.y + s.geometry.rect.y / 2) / kPt,
                    s.geometry.rect.x / kPt, s.geometry.rect.y / kPt, true};
  }
  return std::nullopt;
}

TEST(FractionLayout, RuleForm) {
  struct Case {
    const char* name;
    MathSize size;
    const char* num;  // empty: an empty run
    const char* denom;
    double width, height, baseline, num_x, denom_x, denom_y, rule_x, rule_y, rule_len;
  };
  // A over v: pad 1, line 6. Text: num gap 4 − 2.75 = 1.25, denom gap
  // 3.5 + 2.25 − 5 = 0.75. Display: 6.8 − 2.75 = 4.05 and 6.9 + 2.25 − 5 =
  // 4.15. Script (7pt, text column): 0.875 and the minimum 0.28.
  const Case cases[] = {
      {"text", MathSize::Text, "A", "v", 8, 14.5, 11, 1, 1.5, 9.5, 1, 8.5, 6},
      {"display", MathSize::Display, "A", "v", 8, 20.7, 13.8, 1, 1.5, 15.7, 1, 11.3, 6},
      {"script", MathSize::Script, "A", "v", 7.4, 13.505, 9.8, 0.7, 1.2, 8.505, 0.7, 8.05, 6},
      // An empty numerator: 0 × 0, the rule as wide as the denominator.
      {"empty numerator", MathSize::Text, "", "v", 7, 7.5, 4, 3.5, 1, 2.5, 1, 1.5, 5},
      // Equal widths start at the padding, rule included.
      {"equal widths", MathSize::Text, "v", "v", 7, 12.5, 9, 1, 1, 7.5, 1, 6.5, 5},
  };
  for (const Case& c : cases) {
    ConstructEnv env;
    TextStyles parts = fixture_styles();
    TextStyles outer = fixture_styles();
    outer.with_style(math_size_style(c.size));
    const StyleChain pc = parts.chain(), oc = outer.chain();
    MathIrItem num = *c.num ? glyph(pc, c.num) : run(pc);
    MathIrItem item = fraction(oc, std::move(num), glyph(pc, c.denom));
    const FrameFragment f = env.frame_of(item, oc);
    EXPECT_NEAR(f.frame.size.x / kPt, c.width, kEps) << c.name;
    EXPECT_NEAR(f.frame.size.y / kPt, c.height, kEps) << c.name;
    EXPECT_NEAR(*f.frame.baseline / kPt, c.baseline, kEps) << c.name;
    const FontInstance& font = *math_font();
    if (*c.num) {
      std::optional<Point> n = text_at(f.frame, glyph_of_char(font, static_cast<char32_t>(*c.num)));
      ASSERT_TRUE(n) << c.name;
      EXPECT_NEAR(n->x, c.num_x, kEps) << c.name;
    }
    // The denominator's baseline: its top plus its 5pt ascent.
    std::optional<Point> d = text_at(f.frame, glyph_of_char(font, U'v'), *c.num == 'v' ? 1 : 0);
    ASSERT_TRUE(d) << c.name;
    EXPECT_NEAR(d->x, c.denom_x, kEps) << c.name;
    EXPECT_NEAR(d->y, c.denom_y + 5, kEps) << c.name;
    std::optional<RuleBand> r = fraction_rule_of(f.frame);
    ASSERT_TRUE(r) << c.name;
    EXPECT_FALSE(r->rect) << c.name;
    EXPECT_NEAR(r->x, c.rule_x, kEps) << c.name;
    EXPECT_NEAR(r->y, c.rule_y, kEps) << c.name;
    EXPECT_NEAR(r->length, c.rule_len, kEps) << c.name;
  }
}

TEST(FractionLayout, RuleBandWithTextStroke) {
  ConstructEnv env;
  TextStyles s = fixture_styles();
  s.with(text_field::kStroke, TextStroke{Value::length(Length::pt(0.1))});
  const StyleChain chain = s.chain();
  MathIrItem item = fraction(chain, glyph(chain, "A"), glyph(chain, "v"));
  const FrameFragment f = env.frame_of(item, chain);
  // The same band as the 0.5pt line on 8.5pt: a rectangle from 8.25pt,
  // filled and outlined with the text stroke.
  std::optional<RuleBand> r = fraction_rule_of(f.frame);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->rect);
  EXPECT_NEAR(r->x, 1, kEps);
  EXPECT_NEAR(r->y, 8.5, kEps);
  EXPECT_NEAR(r->length, 6, kEps);
  EXPECT_NEAR(r->thickness, 0.5, kEps);
  for (const Placed& p : of_kind(flatten(f.frame), FrameItem::Kind::Shape)) {
    EXPECT_TRUE(p.shape->fill.has_value());
    ASSERT_TRUE(p.shape->stroke.has_value());
    EXPECT_NEAR(p.shape->stroke->thickness / kPt, 0.1, kEps);
  }
}

TEST(FractionLayout, StackForm) {
  struct Case {
    const char* name;
    const char* denom;
    const char* denom_glyph;
    double width, height, baseline, denom_y, denom_ascent;
  };
  // Without a rule, over A (7pt up): a "(" below (8pt up, 2pt down) leaves
  // a clearance of 4.5 + 3.5 − 8 = 0 under the 3pt minimum, so each part
  // moves 1.5pt away from the baseline; an arrow (4pt up, 1pt below the
  // baseline) leaves 4pt and needs nothing.
  const Case cases[] = {
      {"short of the minimum", "(", "paren", 8, 20, 13, 10, 8},
      {"clear", "\u2192", "arrow", 12, 14, 11.5, 11, 4},
  };
  for (const Case& c : cases) {
    ConstructEnv env;
    TextStyles s = fixture_styles();
    const StyleChain chain = s.chain();
    MathIrItem item = fraction(chain, glyph(chain, "A"), glyph(chain, c.denom), false);
    const FrameFragment f = env.frame_of(item, chain);
    // 0.2 em wider than the wider part.
    EXPECT_NEAR(f.frame.size.x / kPt, c.width, kEps) << c.name;
    EXPECT_NEAR(f.frame.size.y / kPt, c.height, kEps) << c.name;
    EXPECT_NEAR(*f.frame.baseline / kPt, c.baseline, kEps) << c.name;
    EXPECT_TRUE(of_kind(flatten(f.frame), FrameItem::Kind::Shape).empty()) << c.name;
    const FontInstance& font = *math_font();
    std::optional<Point> d = text_at(f.frame, glyph_named(font, c.denom_glyph));
    ASSERT_TRUE(d) << c.name;
    EXPECT_NEAR(d->y, c.denom_y + c.denom_ascent, kEps) << c.name;
  }
}

TEST(FractionLayout, Skewed) {
  struct Case {
    const char* name;
    const char* num;
    const char* slash;
    bool stretch;
    double width, height, baseline, num_x, num_y, denom_x, denom_y, slash_x, slash_y;
  };
  // A (6 × 7) over v (5 × 5): the stack is 7 + 5 + 1 = 13pt. A "(" asked
  // for 13pt takes its 15pt variant (4.5pt wide): 2pt of excess, 1pt above
  // and 1pt below. An arrow 10pt wide beside an i (3pt) would start at
  // 3 + 1.5 − 5 = −0.5: everything moves 0.5pt right.
  const Case cases[] = {
      {"tall slash", "A", "(", true, 14, 15, 10, 0, 1, 9, 9, 5.25, 0},
      {"wide slash", "i", "\u2192", false, 11.5, 13, 9, 0.5, 0, 6.5, 8, 0, 5},
  };
  for (const Case& c : cases) {
    ConstructEnv env;
    TextStyles s = fixture_styles();
    const StyleChain chain = s.chain();
    auto p = std::make_unique<SkewedFractionItem>(SkewedFractionItem{
        glyph(chain, c.num), glyph(chain, "v"),
        glyph(chain, c.slash, c.stretch ? std::optional(full_request()) : std::nullopt)});
    MathIrItem item = component(chain, std::move(p));
    const FrameFragment f = env.frame_of(item, chain);
    EXPECT_NEAR(f.frame.size.x / kPt, c.width, kEps) << c.name;
    EXPECT_NEAR(f.frame.size.y / kPt, c.height, kEps) << c.name;
    EXPECT_NEAR(*f.frame.baseline / kPt, c.baseline, kEps) << c.name;
    const FontInstance& font = *math_font();
    std::optional<Point> n = text_at(f.frame, glyph_of_char(font, static_cast<char32_t>(*c.num)));
    std::optional<Point> d = text_at(f.frame, glyph_of_char(font, U'v'));
    ASSERT_TRUE(n && d) << c.name;
    EXPECT_NEAR(n->x, c.num_x, kEps) << c.name;
    EXPECT_NEAR(n->y, c.num_y + 7, kEps) << c.name;
    EXPECT_NEAR(d->x, c.denom_x, kEps) << c.name;
    EXPECT_NEAR(d->y, c.denom_y + 5, kEps) << c.name;
    const std::vector<Placed> texts = of_kind(flatten(f.frame), FrameItem::Kind::Text);
    ASSERT_EQ(texts.size(), 3u) << c.name;
    EXPECT_NEAR(texts[2].pos.x / kPt, c.slash_x, kEps) << c.name;
  }
}

}  // namespace
}  // namespace orvel::layout::math
