// Frame fragments, embedded content, delimiter extents, corner kerning,
// cancel lines and the fragment accessors.
#include "orvel-layout/math/content.h"

#include <gtest/gtest.h>
#include <hb-ot.h>

#include <cmath>
#include <numbers>

#include "../flow/flow_fixture.h"
#include "math_fixture.h"
#include "orvel-layout/math/cancel_line.h"
#include "orvel-layout/math/kern.h"
#include "orvel-layout/math/stretch.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/frame_hash.h"
#include "orvel-library/layout/spacing.h"

namespace orvel::layout::math {
namespace {

using namespace testing;

Frame sized(double w, double h, std::optional<double> baseline = std::nullopt) {
  Frame f = frame_new(Size{w, h});
  f.baseline = baseline;
  return f;
}

TEST(MathFragment, Accessors) {
  FrameFragment frame = make_frame_fragment(sized(10 * kPt, 6 * kPt), MathSize::Script,
                                            std::nullopt, StyleChain());
  EXPECT_EQ(frame.cls, MathClass::Normal);
  EXPECT_DOUBLE_EQ(frame.base_ascent, 6 * kPt);
  EXPECT_DOUBLE_EQ(frame.base_descent, 0);
  EXPECT_DOUBLE_EQ(frame.italics_correction, 0);
  EXPECT_DOUBLE_EQ(frame.accent_attach.top, 5 * kPt);
  EXPECT_DOUBLE_EQ(frame.accent_attach.bottom, 5 * kPt);
  EXPECT_DOUBLE_EQ(frame.font_size, 11 * kPt);

  std::vector<MathFragment> row;
  row.push_back(MathFragment::frame(frame));
  row.push_back(MathFragment::spacing(3 * kPt));
  row.push_back(MathFragment::tag(Tag{}));
  EXPECT_EQ(row[1].cls(), MathClass::Space);
  EXPECT_EQ(row[2].cls(), MathClass::Special);
  EXPECT_FALSE(row[1].math_size());
  EXPECT_TRUE(is_text_like(std::span(row).subspan(1)));
  EXPECT_FALSE(is_text_like(row));  // the frame is not marked text-like

  GlyphFragment g;
  g.width = 4 * kPt;
  g.height = 9 * kPt;
  g.baseline = 7 * kPt;
  g.shift = 2 * kPt;
  g.align = 1 * kPt;
  row.push_back(MathFragment::glyph(g));
  const std::vector<MathFragment> rows[] = {row};
  RowExtents ext = max_row_extents(rows);
  EXPECT_DOUBLE_EQ(ext.ascent, 7 * kPt);
  EXPECT_DOUBLE_EQ(ext.descent, 2 * kPt);
  EXPECT_DOUBLE_EQ(max_row_extents({}).ascent, 0);

  Frame space = std::move(row[1]).into_frame();
  EXPECT_DOUBLE_EQ(space.size.x, 3 * kPt);
  EXPECT_FALSE(space.baseline);
  Frame tag = std::move(row[2]).into_frame();
  EXPECT_EQ(tag.item_count(), 1u);

  // A glyph draws its run at ascent + shift + align.
  MathEngine e;
  GlyphFragment f = shaped_char(e, U'f');
  f.shift = 2 * kPt;
  f.align = 1 * kPt;
  Frame drawn = glyph_into_frame(f);
  EXPECT_DOUBLE_EQ(*drawn.baseline, units(750));
  ASSERT_EQ(drawn.item_count(), 1u);
  EXPECT_DOUBLE_EQ(drawn.entries()[0].pos.y, units(750) + 3 * kPt);
}

// A fragment pushed into a frame draws exactly what pushing its own frame
// as a child draws: the same entries, positions to the sign of a zero.
TEST(MathFragment, PushedLikeItsOwnFrame) {
  MathEngine e;
  const GlyphFragment f = shaped_char(e, U'f');
  GlyphFragment shifted = f;
  shifted.shift = 2 * kPt;
  shifted.align = -1 * kPt;
  GlyphFragment negative_zero = f;  // its text at y = -0
  negative_zero.baseline = -0.0;
  negative_zero.shift = -0.0;
  negative_zero.align = -0.0;
  GlyphFragment hidden = f;
  hidden.modifiers.hidden = true;
  GlyphFragment fontless = f;
  fontless.font = {};
  struct Case {
    const char* name;
    const GlyphFragment& glyph;
    Point pos;
    bool frame_has_an_item;
  };
  const Case cases[] = {
      {"plain, at the origin of an empty frame", f, Point{}, false},
      {"plain, moved, after an item", f, Point{3 * kPt, -2 * kPt}, true},
      {"shifted and aligned, moved", shifted, Point{-0.0, 4 * kPt}, false},
      {"a -0 at the origin, after an item", negative_zero, Point{}, true},
      {"a -0, moved by -0", negative_zero, Point{-0.0, -0.0}, true},
      {"hidden", hidden, Point{kPt, kPt}, true},
      {"without a font", fontless, Point{kPt, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame expected = sized(20 * kPt, 10 * kPt), got = sized(20 * kPt, 10 * kPt);
    if (c.frame_has_an_item) {
      push_child_frame(expected, Point{kPt, kPt}, glyph_into_frame(f));
      push_child_frame(got, Point{kPt, kPt}, glyph_into_frame(f));
    }
    push_child_frame(expected, c.pos, glyph_into_frame(c.glyph));
    push_fragment_frame(got, c.pos, MathFragment::glyph(c.glyph));
    ASSERT_EQ(got.item_count(), expected.item_count());
    for (size_t i = 0; i < got.item_count(); ++i) {
      const Point g = got.entries()[i].pos, x = expected.entries()[i].pos;
      EXPECT_EQ(g.x, x.x);
      EXPECT_EQ(g.y, x.y);
      EXPECT_EQ(std::signbit(g.x), std::signbit(x.x));
      EXPECT_EQ(std::signbit(g.y), std::signbit(x.y));
      EXPECT_EQ(got.entries()[i].item.kind(), expected.entries()[i].item.kind());
    }
    EXPECT_EQ(frame_hash(got), frame_hash(expected));
  }
  // Frames and spacing go as their own frames do.
  Frame expected = sized(20 * kPt, 10 * kPt), got = sized(20 * kPt, 10 * kPt);
  const FrameFragment framed =
      make_frame_fragment(glyph_into_frame(f), MathSize::Text, std::nullopt, StyleChain());
  push_child_frame(expected, Point{kPt, 0}, framed.frame);
  push_fragment_frame(got, Point{kPt, 0}, MathFragment::frame(framed));
  EXPECT_EQ(frame_hash(got), frame_hash(expected));
}

TEST(MathContent, EmbeddedFrames) {
  FlowEnv env;
  MathContext ctx(env.engine, math_font(), Size{200 * kPt, 200 * kPt});
  // Content without a baseline is centred on the axis: 10pt of spacing
  // and a line at 11pt text, axis 0.25 em.
  Value body = seq({v_spacing(Spacing::of_rel(Rel{Length::pt(10), {}})), par("a")});
  ASSERT_TRUE(lay_out_math_content(ctx, ContentValue{body}, Locator{}, StyleChain(),
                                   MathSize::Text, MathClass::Opening)
                  .ok());
  ASSERT_EQ(ctx.fragments.size(), 1u);
  const FrameFragment* content = ctx.fragments[0].as_frame();
  ASSERT_TRUE(content);
  EXPECT_DOUBLE_EQ(content->frame.size.y, 10 * kPt + kLine);
  EXPECT_DOUBLE_EQ(*content->frame.baseline, (10 * kPt + kLine) / 2 + 0.25 * 11 * kPt);
  EXPECT_EQ(content->cls, MathClass::Opening);

  // A box keeps its own baseline, not centred.
  BoxElem b;
  b.width = Sizing::of_rel(Rel{Length::pt(10), {}});
  b.height = Smart<Rel>::of(Rel{Length::pt(50), {}});
  b.baseline = BaselinePos{std::nullopt, Rel{{}, {0.4}}};
  ASSERT_TRUE(lay_out_math_box(ctx, make_content(std::move(b)), Locator{}, StyleChain(),
                               MathSize::Text, std::nullopt)
                  .ok());
  ASSERT_EQ(ctx.fragments.size(), 2u);
  const Frame& boxed = ctx.fragments[1].as_frame()->frame;
  ASSERT_TRUE(boxed.baseline);
  EXPECT_DOUBLE_EQ(*boxed.baseline, 30 * kPt);

  warn_mathml_ignored(env.engine, kDetachedSpan);
  EXPECT_EQ(env.warnings(), std::vector<std::string>{"MathML element was ignored during paged export"});
}

TEST(DelimiterExtent, AroundTheAxis) {
  MathEngine e;
  MathContext ctx(e.engine, math_font(), Size{});
  // 10pt up, 2pt down, the axis 3pt up (0.25 em at 12pt): 2 × max(7, 5).
  FrameFragment f = make_frame_fragment(sized(5 * kPt, 12 * kPt, 10 * kPt), MathSize::Text,
                                        std::nullopt, StyleChain());
  f.font_size = 12 * kPt;
  const MathFragment frame = MathFragment::frame(f);
  EXPECT_NEAR(delimiter_extent(true, ctx, StyleChain(), frame), 14 * kPt, 1e-9);
  EXPECT_NEAR(delimiter_extent(false, ctx, StyleChain(), frame), 12 * kPt, 1e-9);
  // Spacing reaches nowhere: 2 × |axis| around it, nothing without.
  const MathFragment space = MathFragment::spacing(kPt);
  EXPECT_NEAR(delimiter_extent(true, ctx, StyleChain(), space), 2 * 0.25 * 11 * kPt, 1e-9);
  EXPECT_EQ(delimiter_extent(false, ctx, StyleChain(), space), 0);
  // A glyph uses its own font and size.
  const MathFragment paren = MathFragment::glyph(shaped_char(e, U'('));
  EXPECT_NEAR(delimiter_extent(true, ctx, StyleChain(), paren), 2 * (units(800) - units(250)),
              1e-9);
}

TEST(MathKern, Corners) {
  MathEngine e;
  const MathFragment f = MathFragment::glyph(shaped_char(e, U'f'));
  struct Case {
    Corner corner;
    double height_units, kern_units;
  };
  const Case cases[] = {
      {Corner::TopRight, 100, -10},   // below the first height
      {Corner::TopRight, 200, -10},   // at it
      {Corner::TopRight, 300, -20},
      {Corner::TopRight, 900, -30},   // above every height: the last value
      {Corner::BottomRight, 50, 7},   // no heights, one value
      {Corner::TopLeft, 100, 0},      // no table at the corner
  };
  for (const Case& c : cases)
    EXPECT_NEAR(kern_at_height(f, c.corner, units(c.height_units)), units(c.kern_units), 1e-9)
        << static_cast<int>(c.corner) << " at " << c.height_units;

  // A's top-left table has ten entries, more than a thread's kern cache
  // keeps, so it is read from the font on every ask, by the same rule.
  const MathFragment a_long = MathFragment::glyph(shaped_char(e, U'A'));
  const std::pair<double, double> long_table[] = {
      {50, -1}, {100, -1}, {150, -2}, {850, -9}, {900, -9}, {950, -10}};
  for (auto [height, kern] : long_table)
    for (int twice = 0; twice < 2; ++twice)
      EXPECT_NEAR(kern_at_height(a_long, Corner::TopLeft, units(height)), units(kern), 1e-9)
          << "A at " << height;

  // A frame contributes nothing, as base or attachment.
  const MathFragment frame =
      MathFragment::frame(make_frame_fragment(sized(kPt, kPt), MathSize::Text, std::nullopt, {}));
  EXPECT_EQ(kern_at_height(frame, Corner::TopRight, 0), 0);
  EXPECT_EQ(math_kern(frame, frame, 0, Corner::TopRight), 0);

  // A superscript A at f's top right: f's kern at the top right plus A's
  // at its bottom left, the smaller tuck of the two heights.
  const MathFragment a = MathFragment::glyph(shaped_char(e, U'A'));
  const double shift = units(450);
  // h1 = 750 − 450 = 300 → −20 − 40; h2 = 450 − 0 → −20 − 60.
  EXPECT_NEAR(math_kern(f, a, shift, Corner::TopRight), units(-60), 1e-9);
  // Bottom corners: h1 = 750 − 200 → −60 − 30, h2 = 200 − 0 → −40 − 10
  // (f's corner opposite the bottom left is its top right).
  EXPECT_NEAR(math_kern(a, f, units(200), Corner::BottomLeft), units(-50), 1e-9);

  // A vertical assembly kerns with its top part at the top corners.
  GlyphFragment paren = shaped_char(e, U'(');
  assemble_stretched_glyph(e.engine, paren, Axis::Vertical, units(3000), 0);
  paren.glyphs.back().id = glyph_of_char(*paren.font, U'f');
  EXPECT_NEAR(kern_at_height(MathFragment::glyph(paren), Corner::TopRight, 0), units(-10), 1e-9);
  EXPECT_EQ(kern_at_height(MathFragment::glyph(paren), Corner::BottomRight, 0), 0);

  // Tables once read are kept per font: the same glyph id in Latin Modern
  // Math, which has no table there, reads none rather than f's.
  GlyphFragment other = shaped_char(e, U'f');
  other.font = math_font(1);
  ASSERT_EQ(hb_ot_math_get_glyph_kernings(other.font->face(), other.glyphs.front().id,
                                          HB_OT_MATH_KERN_TOP_RIGHT, 0, nullptr, nullptr),
            0u);
  EXPECT_EQ(kern_at_height(MathFragment::glyph(other), Corner::TopRight, units(300)), 0);
}

double line_angle(const Frame& frame) {
  // The line's group carries the rotation: (a, b) = (cos θ, sin θ).
  const auto& group = frame.entries()[0].item.as_group();
  return std::atan2(group.transform.b, group.transform.a);
}

TEST(CancelLine, Angles) {
  FlowEnv env;
  const FixedStroke stroke = default_fixed_stroke();
  const Rel full{{}, {1.0}};
  auto draw = [&](Size body, bool invert, Smart<library::math::CancelRotation> angle = {}) {
    return draw_cancel_line(env.engine, full, stroke, invert, angle, body, StyleChain(),
                            kDetachedSpan);
  };
  constexpr double kPi = std::numbers::pi;
  struct Case {
    const char* name;
    Size body;
    bool invert;
    double angle;
  };
  const Case cases[] = {
      {"square", {10 * kPt, 10 * kPt}, false, kPi / 4},
      {"square inverted", {10 * kPt, 10 * kPt}, true, -kPi / 4},
      {"zero height: horizontal", {10 * kPt, 0}, false, kPi / 2},
      {"zero size: vertical", {0, 0}, false, 0},
  };
  for (const Case& c : cases) {
    SourceResult<Frame> f = draw(c.body, c.invert);
    ASSERT_TRUE(f.ok()) << c.name;
    if (c.angle == 0) {
      // A rotation by 0 is no transform; the line is there unrotated.
      ASSERT_EQ(f.value().item_count(), 1u) << c.name;
      continue;
    }
    EXPECT_NEAR(line_angle(f.value()), c.angle, 1e-12) << c.name;
  }

  // 100% spans the diagonal, centred on the origin.
  SourceResult<Frame> f = draw({30 * kPt, 40 * kPt}, false, Smart<library::math::CancelRotation>::of(
                                                                 library::math::CancelRotation::of_angle(Angle{0})));
  ASSERT_TRUE(f.ok());
  EXPECT_EQ(f.value().size.x, 30 * kPt);
  ASSERT_EQ(f.value().item_count(), 1u);
  const FrameEntry* line = &f.value().entries()[0];
  if (line->item.kind() == FrameItem::Kind::Group) line = &line->item.as_group().frame.entries()[0];
  EXPECT_DOUBLE_EQ(line->pos.y, 25 * kPt);
  EXPECT_DOUBLE_EQ(line->item.as_shape().geometry.line_to.y, -50 * kPt);
}

SourceResult<Value> content_returns_length(EngineContext&, CallContext&, Args& args) {
  args.items.clear();
  return Value::length(Length::pt(1));
}
SourceResult<Value> returns_infinite_angle(EngineContext&, CallContext&, Args& args) {
  args.items.clear();
  return Value::angle(Angle{INFINITY});
}
// The default angle comes in, a quarter turn more goes out.
SourceResult<Value> adds_quarter_turn(EngineContext&, CallContext&, Args& args) {
  const double in = args.items[0].value.as_angle().rad;
  args.items.clear();
  return Value::angle(Angle{in + std::numbers::pi / 2});
}

TEST(CancelLine, AngleFunctions) {
  FlowEnv env;
  static FunctionRecord length_fn{}, infinite_fn{}, turn_fn{};
  length_fn.implementation = &content_returns_length;
  infinite_fn.implementation = &returns_infinite_angle;
  turn_fn.implementation = &adds_quarter_turn;
  auto draw = [&](const FunctionRecord& f) {
    return draw_cancel_line(
        env.engine, Rel{{}, {1.0}}, default_fixed_stroke(), false,
        Smart<library::math::CancelRotation>::of(
            library::math::CancelRotation::of_func(Value::func_native(&f))),
        Size{10 * kPt, 10 * kPt}, StyleChain(), SpanBits{11});
  };
  SourceResult<Frame> bad = draw(length_fn);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error()[0].message.view(), "expected angle, found length");
  EXPECT_EQ(bad.error()[0].span, SpanBits{11});

  // An infinite angle would put NaN into the page: it counts 0, vertical.
  SourceResult<Frame> inf = draw(infinite_fn);
  ASSERT_TRUE(inf.ok());
  ASSERT_EQ(inf.value().item_count(), 1u);
  if (inf.value().entries()[0].item.kind() == FrameItem::Kind::Group) {
    EXPECT_NEAR(line_angle(inf.value()), 0, 1e-12);
  }

  SourceResult<Frame> turned = draw(turn_fn);
  ASSERT_TRUE(turned.ok());
  EXPECT_NEAR(line_angle(turned.value()), std::numbers::pi / 4 + std::numbers::pi / 2, 1e-12);
}

}  // namespace
}  // namespace orvel::layout::math
