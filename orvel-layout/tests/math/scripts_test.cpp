// Scripts, limits and primes over the fixture font at 10pt: superscripts
// 3.5pt up (cramped 3pt), at least 1.2pt above the baseline, dropped 3.8pt
// below a frame's top; subscripts 1.5pt down, tops at most 4pt up, 0.5pt
// below a frame's bottom; 1.6pt between super- and subscript, a
// superscript rising to 4pt beside a subscript; limits 2pt and 6pt from
// the base's baseline at least, 1pt and 1.1pt from its box; 0.5pt after
// each script. Bases "(" (4pt wide, 8pt up, 2pt down), f (5.8pt with an
// italic correction of 0.8pt) and A; scripts v (5 × 5pt).
#include <gtest/gtest.h>

#include "construct_fixture.h"
#include "orvel-layout/math/constructs.h"

namespace orvel::layout::math {
namespace {

using namespace testing;
using library::math::FractionItem;
using library::math::PrimesItem;
using library::math::ScriptsItem;

struct Attach {
  bool t = false, b = false, tr = false, br = false;
};

MathIrItem scripts(const StyleChain& chain, MathIrItem base, Attach a) {
  auto p = std::make_unique<ScriptsItem>(ScriptsItem{std::move(base), {}, {}, {}, {}, {}, {}});
  if (a.t) p->t.emplace(glyph(chain, "v"));
  if (a.b) p->b.emplace(glyph(chain, "v"));
  if (a.tr) p->tr.emplace(glyph(chain, "v"));
  if (a.br) p->br.emplace(glyph(chain, "v"));
  return component(chain, std::move(p));
}

TEST(ScriptsLayout, ShiftsGapsAndLimits) {
  enum class Base { Paren, CrampedParen, F, Fraction };
  struct Case {
    const char* name;
    Base base;
    Attach attach;
    double width, height, ascent;
    Point base_at;                 // the base's baseline start (a fraction's top left)
    std::vector<Point> scripts;    // the v's baselines, in drawing order
  };
  const Case cases[] = {
      // Only a superscript: 3.5pt up, the base's 2pt descent kept.
      {"superscript", Base::Paren, {.tr = true}, 9.5, 10.5, 8.5, {0, 8.5}, {{4, 5}}},
      {"cramped", Base::CrampedParen, {.tr = true}, 9.5, 10, 8, {0, 8}, {{4, 5}}},
      // A letter ignores the drop: 8 − 3.8 would be 4.2pt.
      {"subscript", Base::Paren, {.br = true}, 9.5, 10, 8, {0, 8}, {{4, 9.5}}},
      // A fraction (11pt up, 3.5pt down) drops them: 11 − 3.8 = 7.2pt up,
      // 3.5 + 0.5 = 4pt down.
      {"fraction superscript", Base::Fraction, {.tr = true}, 13.5, 15.7, 12.2, {0, 1.2},
       {{8, 5}}},
      {"fraction subscript", Base::Fraction, {.br = true}, 13.5, 15, 11, {0, 0}, {{8, 15}}},
      // Both: 3.5pt up and 1.5pt down leave no gap; the superscript rises
      // 0.5pt alone (to 4pt above its bottom), then both move 0.55pt.
      {"gap fix", Base::Paren, {.tr = true, .br = true}, 9.5, 11.6, 9.55, {0, 9.55},
       {{4, 5}, {4, 11.6}}},
      // Limits only, no script shifts: 8 + 2 up and 2 + 6.1 down.
      {"limits", Base::Paren, {.t = true, .b = true}, 5, 23.1, 15, {0.5, 15}, {{0, 5}, {0, 23.1}}},
      // Over f the upper limit leans 0.4pt right, the lower 0.4pt left.
      {"slanted limits", Base::F, {.t = true, .b = true}, 5.8, 20.6, 14.5, {0, 14.5},
       {{0.8, 5}, {0, 20.6}}},
      // The subscript of f tucks in by its italic correction, less the
      // 0.07pt kern of f's bottom right corner.
      {"slanted subscript", Base::F, {.br = true}, 10.57, 9, 7.5, {0, 7.5}, {{5.07, 9}}},
  };
  for (const Case& c : cases) {
    ConstructEnv env;
    TextStyles s = fixture_styles(), cramped = fixture_styles();
    cramped.with_style(cramped_math_style());
    const StyleChain chain = s.chain();
    MathIrItem base = glyph(chain, "(");
    if (c.base == Base::CrampedParen) base = glyph(cramped.chain(), "(");
    if (c.base == Base::F) base = glyph(chain, "f");
    if (c.base == Base::Fraction)
      base = component(chain, std::make_unique<FractionItem>(
                                  FractionItem{glyph(chain, "A"), glyph(chain, "v"), 0.1, true}));
    MathIrItem item = scripts(chain, std::move(base), c.attach);
    const FrameFragment f = env.frame_of(item, chain);
    EXPECT_NEAR(f.frame.size.x / kPt, c.width, kEps) << c.name;
    EXPECT_NEAR(f.frame.size.y / kPt, c.height, kEps) << c.name;
    EXPECT_NEAR(*f.frame.baseline / kPt, c.ascent, kEps) << c.name;

    const FontInstance& font = *math_font();
    const std::vector<Placed> texts = of_kind(flatten(f.frame), FrameItem::Kind::Text);
    if (c.base == Base::Fraction) {
      // The numerator A sits 1pt in from the fraction's left edge.
      std::optional<Point> a = text_at(f.frame, glyph_of_char(font, U'A'));
      ASSERT_TRUE(a) << c.name;
      EXPECT_NEAR(a->x, c.base_at.x + 1, kEps) << c.name;
      EXPECT_NEAR(a->y, c.base_at.y + 7, kEps) << c.name;
    } else {
      ASSERT_FALSE(texts.empty()) << c.name;
      EXPECT_NEAR(texts[0].pos.x / kPt, c.base_at.x, kEps) << c.name;
      EXPECT_NEAR(texts[0].pos.y / kPt, c.base_at.y, kEps) << c.name;
    }
    std::vector<Point> vs;
    for (const Placed& p : texts)
      if (p.glyph == glyph_of_char(font, U'v')) vs.push_back({p.pos.x / kPt, p.pos.y / kPt});
    if (c.base == Base::Fraction) vs.erase(vs.begin());  // the denominator
    ASSERT_EQ(vs.size(), c.scripts.size()) << c.name;
    for (size_t i = 0; i < vs.size(); ++i) {
      EXPECT_NEAR(vs[i].x, c.scripts[i].x, kEps) << c.name << " script " << i;
      EXPECT_NEAR(vs[i].y, c.scripts[i].y, kEps) << c.name << " script " << i;
    }
  }
}

TEST(ScriptsLayout, StretchedBase) {
  // An arrow under a limit of three A's (18pt) stretches to its width;
  // with only a script its reference width is 0 and it stays 10pt.
  TextStyles s = fixture_styles();
  const StyleChain chain = s.chain();
  {
    ConstructEnv env;
    auto p = std::make_unique<ScriptsItem>(
        ScriptsItem{glyph(chain, "\u2192", std::nullopt, full_request()), {}, {}, {}, {}, {}, {}});
    p->t.emplace(run(chain, glyph(chain, "A"), glyph(chain, "A"), glyph(chain, "A")));
    MathIrItem item = component(chain, std::move(p));
    const FrameFragment f = env.frame_of(item, chain);
    auto& base = glyph_of(item.component().kind.scripts().base);
    ASSERT_TRUE(base.h_stretch.reference_size);
    EXPECT_NEAR(*base.h_stretch.reference_size / kPt, 18, kEps);
    EXPECT_NEAR(f.frame.size.x / kPt, 18, kEps);
  }
  {
    ConstructEnv env;
    MathIrItem item =
        scripts(chain, glyph(chain, "\u2192", std::nullopt, full_request()), {.tr = true});
    const FrameFragment f = env.frame_of(item, chain);
    auto& base = glyph_of(item.component().kind.scripts().base);
    ASSERT_TRUE(base.h_stretch.reference_size);
    EXPECT_EQ(*base.h_stretch.reference_size, 0);
    EXPECT_NEAR(f.frame.size.x / kPt, 10 + 5.5, kEps);
  }
}

TEST(ScriptsLayout, Primes) {
  // Each prime (2.5pt wide) overlaps the one before by half.
  struct Case {
    uint64_t count;
    double width;
    size_t glyphs;
  };
  const Case cases[] = {{5, 7.5, 5}, {0, 1.25, 0}, {65535, 81920, 65535}};
  TextStyles s = fixture_styles();
  const StyleChain chain = s.chain();
  for (const Case& c : cases) {
    ConstructEnv env;
    MathIrItem item = component(chain, std::make_unique<PrimesItem>(PrimesItem{c.count}));
    const FrameFragment f = env.frame_of(item, chain);
    EXPECT_NEAR(f.frame.size.x / kPt, c.width, kEps) << c.count;
    EXPECT_TRUE(f.text_like) << c.count;
    EXPECT_EQ(of_kind(flatten(f.frame), FrameItem::Kind::Text).size(), c.glyphs) << c.count;
  }

  // One more than that would be a frame per prime without bound.
  ConstructEnv env;
  MathIrItem item =
      component(chain, std::make_unique<PrimesItem>(PrimesItem{65536}), SpanBits{42});
  SourceResult<void> r = env.ctx.layout_item(item, chain);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error()[0].message.view(), "too many primes");
  EXPECT_EQ(r.error()[0].span, SpanBits{42});
  EXPECT_TRUE(env.ctx.fragments.empty());
}

}  // namespace
}  // namespace orvel::layout::math
