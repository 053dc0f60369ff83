// Radicals over the fixture font at 10pt, with "(" (variants 10, 15 and
// 20pt tall, then an assembly) as the sign: gap 0.5pt (display 1.5pt),
// bar 0.4pt, 0.6pt above it, kerns 1pt before the index and −4pt after,
// the index raised by 60%. Expected positions in points, by hand.
#include <gtest/gtest.h>

#include "construct_fixture.h"
#include "orvel-layout/math/constructs.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::layout::math {
namespace {

using namespace testing;
using library::math::FractionItem;
using library::math::RadicalItem;

MathIrItem radical(const StyleChain& chain, MathIrItem radicand, MathIrItem sign,
                   std::optional<MathIrItem> index = std::nullopt) {
  auto p = std::make_unique<RadicalItem>(RadicalItem{std::move(radicand), std::move(sign), {}});
  if (index) p->index.emplace(std::move(*index));
  return component(chain, std::move(p));
}

TEST(RadicalLayout, SignBarAndIndex) {
  struct Case {
    const char* name;
    bool display;
    const char* index;  // empty: none
    const char* index_glyph;
    double width, height, baseline;
    Point index_at;  // the index's baseline start
    Point sign_at;   // the sign's frame corner
    Point bar;       // the bar's centre-line start
    double radicand_x;
  };
  // Under A (7pt) the sign is asked for 7 + 0.4 + 0.5 = 7.9pt and its
  // 10pt form overshoots: the gap grows to (10 − 0.4 − 7 + 0.5) / 2 =
  // 1.55pt, so the sign ends 1.05pt below the baseline and the bar's top
  // is 0.6pt down. In display the gap starts at 1.5pt: (10 − 0.4 − 7 +
  // 1.5) / 2 = 2.05pt. An index A (6pt wide) needs 1 + 6 − 4 = 3pt before
  // the sign and rises 0.6 × (9.55 − 1.05) = 5.1pt; a prime (2.5pt) fits
  // into the kerns (−0.5pt) and moves right instead; the descent of a "("
  // index (2pt) raises it by as much.
  const Case cases[] = {
      {"text", false, "", "", 10, 10.6, 9.55, {}, {0, 0.6}, {4, 0.8}, 4},
      {"display", true, "", "", 10, 10.6, 10.05, {}, {0, 0.6}, {4, 0.8}, 4},
      {"wide index", false, "A", "A", 13, 13.15, 12.1, {1, 7}, {3, 3.15}, {7, 3.35}, 7},
      {"narrow index", false, "\u2032", "prime", 10, 10.6, 9.55, {1.5, 8.45}, {0, 0.6},
       {4, 0.8}, 4},
      {"index descender", false, "(", "paren", 11, 16.15, 15.1, {1, 8}, {1, 6.15}, {5, 6.35},
       5},
  };
  for (const Case& c : cases) {
    ConstructEnv env;
    TextStyles s = fixture_styles();
    TextStyles sign_styles = fixture_styles();
    if (c.display) sign_styles.with_style(math_size_style(MathSize::Display));
    const StyleChain chain = s.chain(), sign_chain = sign_styles.chain();
    std::optional<MathIrItem> index;
    if (*c.index) index.emplace(glyph(chain, c.index));
    MathIrItem item = radical(chain, glyph(chain, "A"), glyph(sign_chain, "(", full_request()),
                              std::move(index));
    const FrameFragment f = env.frame_of(item, chain);
    EXPECT_NEAR(f.frame.size.x / kPt, c.width, kEps) << c.name;
    EXPECT_NEAR(f.frame.size.y / kPt, c.height, kEps) << c.name;
    EXPECT_NEAR(*f.frame.baseline / kPt, c.baseline, kEps) << c.name;

    const FontInstance& font = *math_font();
    const bool index_a = *c.index == 'A', index_paren = *c.index == '(';
    if (*c.index) {
      std::optional<Point> i = text_at(f.frame, glyph_named(font, c.index_glyph));
      ASSERT_TRUE(i) << c.name;
      EXPECT_NEAR(i->x, c.index_at.x, kEps) << c.name;
      EXPECT_NEAR(i->y, c.index_at.y, kEps) << c.name;
    }
    // The sign, centred on the axis, draws its glyph 8pt below its top.
    std::optional<Point> sign = text_at(f.frame, glyph_named(font, "paren"), index_paren ? 1 : 0);
    ASSERT_TRUE(sign) << c.name;
    EXPECT_NEAR(sign->x, c.sign_at.x, kEps) << c.name;
    EXPECT_NEAR(sign->y, c.sign_at.y + 8, kEps) << c.name;
    // The radicand sits on the baseline.
    std::optional<Point> r = text_at(f.frame, glyph_named(font, "A"), index_a ? 1 : 0);
    ASSERT_TRUE(r) << c.name;
    EXPECT_NEAR(r->x, c.radicand_x, kEps) << c.name;
    EXPECT_NEAR(r->y, c.baseline, kEps) << c.name;

    const std::vector<Placed> bars = of_kind(flatten(f.frame), FrameItem::Kind::Shape);
    ASSERT_EQ(bars.size(), 1u) << c.name;
    EXPECT_EQ(bars[0].shape->geometry.kind, Geometry::Kind::Line) << c.name;
    EXPECT_NEAR(bars[0].pos.x / kPt, c.bar.x, kEps) << c.name;
    EXPECT_NEAR(bars[0].pos.y / kPt, c.bar.y, kEps) << c.name;
    EXPECT_NEAR(bars[0].shape->geometry.line_to.x / kPt, 6, kEps) << c.name;
    EXPECT_NEAR(bars[0].shape->stroke->thickness / kPt, 0.4, kEps) << c.name;
    EXPECT_EQ(bars[0].shape->stroke->cap, LineCap::Butt) << c.name;
  }
}

TEST(RadicalLayout, SignHeight) {
  // Over a display fraction (20.7pt) the sign is asked for 21.6pt, which
  // its assembly reaches exactly: no excess, so the frame is the sign's
  // height and the 0.6pt above the bar.
  ConstructEnv env;
  TextStyles s = fixture_styles(), display = fixture_styles();
  display.with_style(math_size_style(MathSize::Display));
  const StyleChain chain = s.chain(), dc = display.chain();
  MathIrItem frac = component(dc, std::make_unique<FractionItem>(
                                      FractionItem{glyph(chain, "A"), glyph(chain, "v"), 0.1, true}));
  MathIrItem item = radical(chain, std::move(frac), glyph(chain, "(", full_request()));
  const FrameFragment f = env.frame_of(item, chain);
  auto& sign = glyph_of(item.component().kind.radical().sign);
  ASSERT_TRUE(sign.v_stretch.reference_size);
  EXPECT_NEAR(*sign.v_stretch.reference_size / kPt, 21.6, kEps);
  EXPECT_NEAR(f.frame.size.y / kPt, 22.2, kEps);

  // A reference height set by an enclosing construct is kept: 18pt takes
  // the 20pt variant.
  ConstructEnv env2;
  StretchRequest preset = full_request();
  preset.reference_size = pt_units(18);
  MathIrItem kept = radical(chain, glyph(chain, "A"), glyph(chain, "(", preset));
  const FrameFragment g = env2.frame_of(kept, chain);
  EXPECT_NEAR(*glyph_of(kept.component().kind.radical().sign).v_stretch.reference_size / kPt, 18,
              kEps);
  EXPECT_NEAR(g.frame.size.y / kPt, 20.6, kEps);
}

TEST(RadicalLayout, BarWithTextStroke) {
  ConstructEnv env;
  TextStyles s = fixture_styles();
  s.with(text_field::kStroke, TextStroke{Value::length(Length::pt(0.1))});
  const StyleChain chain = s.chain();
  MathIrItem item = radical(chain, glyph(chain, "A"), glyph(chain, "(", full_request()));
  const FrameFragment f = env.frame_of(item, chain);
  // The bar's band, 0.6pt to 1pt, as a filled rectangle with the stroke.
  const std::vector<Placed> bars = of_kind(flatten(f.frame), FrameItem::Kind::Shape);
  ASSERT_EQ(bars.size(), 1u);
  const Shape& bar = *bars[0].shape;
  EXPECT_EQ(bar.geometry.kind, Geometry::Kind::Rect);
  EXPECT_NEAR(bars[0].pos.x / kPt, 4, kEps);
  EXPECT_NEAR(bars[0].pos.y / kPt, 0.6, kEps);
  EXPECT_NEAR(bar.geometry.rect.x / kPt, 6, kEps);
  EXPECT_NEAR(bar.geometry.rect.y / kPt, 0.4, kEps);
  EXPECT_TRUE(bar.fill.has_value());
  ASSERT_TRUE(bar.stroke.has_value());
  EXPECT_NEAR(bar.stroke->thickness / kPt, 0.1, kEps);
}

}  // namespace
}  // namespace orvel::layout::math
