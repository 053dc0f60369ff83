// Under- and overlines and cancel marks over the fixture font at 10pt:
// an underline 1pt below, 0.5pt thick, 0.7pt of clearance; an overline
// 1.2pt above, 0.4pt thick, 0.8pt of clearance. The body f is 5.8pt wide
// (0.8pt of it italic correction) and 7.5pt tall.
#include <gtest/gtest.h>

#include <cmath>

#include "construct_fixture.h"
#include "orvel-layout/math/constructs.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/math/ir/cancel_settings.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::layout::math {
namespace {

using namespace testing;
using library::math::CancelItem;
using library::math::CancelRotation;
using library::math::CancelSettings;
using library::math::LineItem;

// Each row lays out one bar in a fresh environment and checks the frame, then the single shape in
// it. The row's stroke flag decides whether that shape is expected as a line or as a rectangle.
TEST(LineLayout, UnderAndOver) {
  struct Case {
    const char* name;
    bool under, space, stroke;
    double width, height, baseline;
    double bar_x, bar_y, bar_len, thickness;  // the line's centre, or the rectangle's band
    bool text_like;
  };
  // Underline: height 7.5 + 1 + 0.5 + 0.7 = 9.7pt, centre line at 7.5 + 1 + 0.25 = 8.75pt.
  // Overline: height and baseline 7.5 + 2.4 = 9.9pt, centre line at 0.8 + 0.2 = 1pt. With no body
  // height the underline keeps only 1 + 0.5 + 0.7 = 2.2pt.
  const Case cases[] = {
      // Under f: it stops short of the italic correction.
      {"underline", true, false, false, 5.8, 9.7, 7.5, 0, 8.75, 5, 0.5, true},
      // Over f: the top rises by 1.2 + 0.4 + 0.8pt, the full width.
      {"overline", false, false, false, 5.8, 9.9, 9.9, 0, 1, 5.8, 0.4, true},
      // The same band as a filled and stroked rectangle.
      {"underline with a text stroke", true, false, true, 5.8, 9.7, 7.5, 0, 8.75, 5, 0.5, true},
      // A space (2.5pt) has no height: the bar hangs 1pt below its line.
      {"underlined space", true, true, false, 2.5, 2.2, 0, 0, 1.25, 2.5, 0.5, false},
  };
  for (const Case& c : cases) {
    ConstructEnv env;
    TextStyles s = fixture_styles();
    if (c.stroke) s.with(text_field::kStroke, TextStroke{Value::length(Length::pt(0.1))});
    const StyleChain chain = s.chain();
    MathIrItem body = c.space ? MathIrItem::space() : glyph(chain, "f");
    MathIrItem item =
        component(chain, std::make_unique<LineItem>(LineItem{std::move(body), c.under}));
    const FrameFragment f = env.frame_of(item, chain);
    EXPECT_NEAR(f.frame.size.x / kPt, c.width, kEps) << c.name;
    EXPECT_NEAR(f.frame.size.y / kPt, c.height, kEps) << c.name;
    EXPECT_NEAR(*f.frame.baseline / kPt, c.baseline, kEps) << c.name;
    // The correction survives in both directions, although only the underline is shortened by it.
    EXPECT_NEAR(f.italics_correction / kPt, c.space ? 0 : 0.8, kEps) << c.name;
    EXPECT_EQ(f.text_like, c.text_like) << c.name;
    const std::vector<Placed> bars = of_kind(flatten(f.frame), FrameItem::Kind::Shape);
    ASSERT_EQ(bars.size(), 1u) << c.name;
    const Shape& bar = *bars[0].shape;
    EXPECT_NEAR(bars[0].pos.x / kPt, c.bar_x, kEps) << c.name;
    // A rectangle is placed by its top edge and a line by its centre, so half the thickness comes
    // off here: 8.75 − 0.25 = 8.5pt.
    if (c.stroke) {
      EXPECT_EQ(bar.geometry.kind, Geometry::Kind::Rect) << c.name;
      EXPECT_NEAR(bars[0].pos.y / kPt, c.bar_y - c.thickness / 2, kEps) << c.name;
      EXPECT_NEAR(bar.geometry.rect.x / kPt, c.bar_len, kEps) << c.name;
      EXPECT_NEAR(bar.geometry.rect.y / kPt, c.thickness, kEps) << c.name;
      EXPECT_TRUE(bar.fill && bar.stroke) << c.name;
    } else {
      EXPECT_EQ(bar.geometry.kind, Geometry::Kind::Line) << c.name;
      EXPECT_NEAR(bars[0].pos.y / kPt, c.bar_y, kEps) << c.name;
      EXPECT_NEAR(bar.geometry.line_to.x / kPt, c.bar_len, kEps) << c.name;
      EXPECT_NEAR(bar.stroke->thickness / kPt, c.thickness, kEps) << c.name;
      EXPECT_FALSE(bar.fill) << c.name;
    }
  }
}

// Succeeds with a value of the wrong type, so the failure has to come from the caller's check of
// the result and not from the call itself.
SourceResult<Value> line_cancel_returns_length(EngineContext&, CallContext&, Args& args) {
  args.items.clear();
  return Value::length(Length::pt(1));
}

TEST(CancelLayout, StrokesAcrossTheBody) {
  // Width over height gives the angle from the vertical, about 0.658 rad or 37.7°, of the box's
  // diagonal.
  const double diagonal = std::atan(5.8 / 7.5);
  struct Case {
    const char* name;
    bool cross, inverted;
    std::vector<double> angles;
  };
  const Case cases[] = {
      {"cancel", false, false, {diagonal}},
      {"inverted", false, true, {-diagonal}},
      {"cross", true, false, {diagonal, -diagonal}},
  };
  for (const Case& c : cases) {
    ConstructEnv env;
    TextStyles s = fixture_styles();
    const StyleChain chain = s.chain();
    // The angle setting is left at its default here, which is what makes the strokes follow the
    // diagonal.
    auto settings = std::make_shared<CancelSettings>();
    settings->stroke = default_fixed_stroke();
    settings->length = {1.0, 0};
    settings->cross = c.cross;
    settings->inverted = c.inverted;
    MathIrItem item =
        component(chain, std::make_unique<CancelItem>(CancelItem{glyph(chain, "f"), settings}));
    const FrameFragment f = env.frame_of(item, chain);
    // The letter's box and metrics stay.
    EXPECT_NEAR(f.frame.size.x / kPt, 5.8, kEps) << c.name;
    EXPECT_NEAR(f.frame.size.y / kPt, 7.5, kEps) << c.name;
    EXPECT_NEAR(f.italics_correction / kPt, 0.8, kEps) << c.name;
    // The attachment point is 3pt and not the box's middle, 5.8 / 2 = 2.9pt, so a value recomputed
    // from the frame's width would fail.
    EXPECT_NEAR(f.accent_attach.top / kPt, 3, kEps) << c.name;
    EXPECT_TRUE(f.text_like) << c.name;
    // Each stroke is centred on the box's middle.
    const std::vector<Placed> strokes = of_kind(flatten(f.frame), FrameItem::Kind::Group);
    ASSERT_EQ(strokes.size(), c.angles.size()) << c.name;
    for (size_t i = 0; i < strokes.size(); ++i) {
      EXPECT_NEAR(strokes[i].pos.x / kPt, 2.9, kEps) << c.name;
      EXPECT_NEAR(strokes[i].pos.y / kPt, 3.75, kEps) << c.name;
    }
    // The rotation is read from the group's own matrix, where a holds the cosine and b the sine.
    // Only the frame's direct entries are visited.
    std::vector<double> angles;
    for (const FrameEntry& e : f.frame.entries())
      if (e.item.kind() == FrameItem::Kind::Group)
        angles.push_back(std::atan2(e.item.as_group().transform.b, e.item.as_group().transform.a));
    ASSERT_EQ(angles.size(), c.angles.size()) << c.name;
    // Compared by index, so a cross must push the positive diagonal before the negative one.
    for (size_t i = 0; i < angles.size(); ++i) EXPECT_NEAR(angles[i], c.angles[i], 1e-9) << c.name;
  }
}

TEST(CancelLayout, FailingAngleFunction) {
  // The function value is built from this record's address, so static storage keeps the record
  // alive for as long as a value may refer to it.
  static FunctionRecord length_fn{};
  length_fn.implementation = &line_cancel_returns_length;
  ConstructEnv env;
  TextStyles s = fixture_styles();
  const StyleChain chain = s.chain();
  auto settings = std::make_shared<CancelSettings>();
  settings->stroke = default_fixed_stroke();
  settings->length = {1.0, 0};
  settings->angle = Smart<CancelRotation>::of(CancelRotation::of_func(Value::func_native(&length_fn)));
  MathIrItem item = component(
      chain, std::make_unique<CancelItem>(CancelItem{glyph(chain, "f"), settings}), SpanBits{7});
  // Laid out directly on the context to get the result itself, since the error it carries is what
  // the test inspects.
  SourceResult<void> r = env.ctx.layout_item(item, chain);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error()[0].message.view(), "expected angle, found length");
  // The error points at the cancel item, which was given span 7 above.
  EXPECT_EQ(r.error()[0].span, SpanBits{7});
}

}  // namespace
}  // namespace orvel::layout::math
