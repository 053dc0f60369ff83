// Glyph growing on the fixture math font: request targets, the decision
// over both axes, variant choice, assemblies and their metrics, and the
// font-defect warnings.
#include "orvel-layout/math/stretch.h"

#include <gtest/gtest.h>

#include "math_fixture.h"
#include "orvel-library/text/math_constants.h"

namespace orvel::layout::math {
namespace {

using namespace testing;
using library::math::StretchMode;
using library::math::StretchRequest;
using library::math::StretchTarget;

StretchRequest plain(double ratio, double abs = 0, double short_fall = 0) {
  return StretchRequest::plain(StretchTarget{ratio, abs}, short_fall);
}
StretchRequest absolute(double target, double short_fall = 0) {
  return plain(0, target, short_fall);
}

TEST(StretchRequest, Targets) {
  MathEngine e;
  GlyphFragment paren = shaped_char(e, U'(');
  ASSERT_NEAR(paren.height, units(1000), 1e-9);
  using K = StretchOutcome::Kind;
  EXPECT_EQ(evaluate_stretch_request(paren, StretchRequest{}, Axis::Vertical, false, true).kind,
            K::None);

  // r2 × (r × base + a) + a2, and with an explicit base r2 × base + a2.
  StretchRequest nested = plain(2, 100);
  nested.mode = StretchMode::Nested;
  nested.outer_ratio = 3;
  nested.outer_abs = 50;
  StretchOutcome o = evaluate_stretch_request(paren, nested, Axis::Vertical, false, true);
  EXPECT_EQ(o.kind, K::Stretch);
  EXPECT_NEAR(o.target, 3 * (2 * units(1000) + 100) + 50, 1e-9);
  nested.reference_size = 500;
  EXPECT_NEAR(evaluate_stretch_request(paren, nested, Axis::Vertical, false, true).target,
              3 * 500 + 50, 1e-9);

  // The short fall in em of the request's own font size, else the glyph's.
  StretchRequest fall = plain(1, 0, 0.5);
  EXPECT_NEAR(evaluate_stretch_request(paren, fall, Axis::Vertical, false, true).short_fall,
              0.5 * kSize, 1e-9);
  fall.reference_font_size = 20 * kPt;
  EXPECT_NEAR(evaluate_stretch_request(paren, fall, Axis::Vertical, false, true).short_fall,
              10 * kPt, 1e-9);

  // A large display operator is measured against the display minimum.
  GlyphFragment sum = shaped_char(e, U'∑');
  sum.cls = MathClass::Large;
  sum.math_size = MathSize::Display;
  o = evaluate_stretch_request(sum, plain(1), Axis::Vertical, false, true);
  EXPECT_NEAR(o.target, units(1300), 1e-9);
  assemble_stretched_glyph(e.engine, sum, Axis::Vertical, o.target, o.short_fall);
  EXPECT_EQ(sum.glyphs.front().id, glyph_named(*sum.font, "sum.v1"));
}

TEST(StretchDecision, BothAxes) {
  MathEngine e;
  using D = StretchDecision::Kind;
  const StretchRequest none, small = absolute(units(100)), big = absolute(units(5000));
  struct Case {
    const char* name;
    char32_t c;
    StretchRequest h, v;
    D kind;
    Axis axis;
  };
  const Case cases[] = {
      {"stretch, stretch", U'‖', small, small, D::Conflict, Axis::Vertical},
      {"stretch, unmet", U'→', big, big, D::Stretch, Axis::Horizontal},
      {"stretch, none", U'‖', small, none, D::Stretch, Axis::Horizontal},
      {"unmet, stretch", U'(', big, big, D::Stretch, Axis::Vertical},
      {"none, stretch", U'‖', none, small, D::Stretch, Axis::Vertical},
      {"none, none", U'(', none, none, D::Nothing, Axis::Vertical},
      {"met without a construction", U'A', small, small, D::Nothing, Axis::Vertical},
      {"unmet, none", U'A', big, none, D::Unmet, Axis::Vertical},
      {"none, unmet", U'A', none, big, D::Unmet, Axis::Vertical},
      {"unmet, unmet", U'A', big, big, D::Unmet, Axis::Vertical},
  };
  for (const Case& c : cases) {
    StretchDecision d = decide_stretch_axis(shaped_char(e, c.c), c.h, c.v);
    EXPECT_EQ(d.kind, c.kind) << c.name;
    if (d.kind == D::Stretch) {
      EXPECT_EQ(d.axis, c.axis) << c.name;
    }
  }
}

TEST(AssembleStretchedGlyph, Variants) {
  MathEngine e;
  const double axis = units(250);
  // The first variant reaching T − S wins over a later, closer one.
  GlyphFragment paren = shaped_char(e, U'(');
  assemble_stretched_glyph(e.engine, paren, Axis::Vertical, units(1900), units(500));
  ASSERT_EQ(paren.glyphs.size(), 1u);
  EXPECT_EQ(paren.glyphs[0].id, glyph_named(*paren.font, "paren.v1"));
  EXPECT_NEAR(paren.height, units(1500), 1e-9);
  EXPECT_TRUE(paren.extended_shape);
  EXPECT_NEAR(paren.glyphs[0].x_advance, 0.45, 1e-12);  // no italics added to an extended shape
  EXPECT_NEAR(paren.glyphs[0].y_advance, 1.6, 1e-12);   // the font's vertical metrics

  // Big enough already: the glyph stays, but a vertical stretch centres it.
  GlyphFragment small = shaped_char(e, U'(');
  const GlyphId before = small.glyphs[0].id;
  assemble_stretched_glyph(e.engine, small, Axis::Vertical, units(500), 0);
  EXPECT_EQ(small.glyphs[0].id, before);
  EXPECT_NEAR(*small.baseline, (units(1000) + 2 * axis) / 2, 1e-9);
  EXPECT_NEAR(small.align, units(800) - *small.baseline, 1e-9);
  center_on_axis(small);  // twice is once
  EXPECT_NEAR(small.align, units(800) - *small.baseline, 1e-9);

  // Horizontally nothing is centred.
  GlyphFragment arrow = shaped_char(e, U'→');
  assemble_stretched_glyph(e.engine, arrow, Axis::Horizontal, units(1200), 0);
  EXPECT_EQ(arrow.glyphs[0].id, glyph_named(*arrow.font, "arrow.h1"));
  EXPECT_EQ(arrow.align, 0);
}

TEST(AssembleStretchedGlyph, VerticalAssembly) {
  MathEngine e;
  // 2.5 em: past every variant; measured against T, not T − S, so three
  // extenders (2.05 em would need two).
  GlyphFragment paren = shaped_char(e, U'(');
  assemble_stretched_glyph(e.engine, paren, Axis::Vertical, units(2500), units(450));
  const FontInstance& font = *paren.font;
  ASSERT_EQ(paren.glyphs.size(), 5u);
  EXPECT_EQ(paren.glyphs[0].id, glyph_named(font, "paren.bot"));
  EXPECT_EQ(paren.glyphs[1].id, glyph_named(font, "paren.ext"));
  EXPECT_EQ(paren.glyphs[4].id, glyph_named(font, "paren.top"));
  EXPECT_NEAR(paren.height, units(2500), 1e-9);
  // Every joint grows by its full 150 growable units.
  EXPECT_NEAR(paren.glyphs[0].y_advance, (600 - 200 + 150) / 1000.0, 1e-12);
  EXPECT_NEAR(paren.glyphs[4].y_advance, 0.6, 1e-12);
  EXPECT_NEAR(paren.glyphs[0].y_offset, 0.1, 1e-12);  // the bottom part reaches 100 below
  EXPECT_EQ(paren.glyphs[0].x_advance, 0);
  EXPECT_NEAR(paren.width, units(500), 1e-9);  // the widest part
  EXPECT_TRUE(paren.extended_shape);
  // No baseline before centring: the old ascent was the full height.
  EXPECT_NEAR(*paren.baseline, (units(2500) + 2 * units(250)) / 2, 1e-9);
  EXPECT_NEAR(paren.align, units(2500) - *paren.baseline, 1e-9);

  // Without extenders the measure runs to n = 1024 and builds the parts
  // once, every joint grown by the full ratio 1.
  GlyphFragment bracket = shaped_char(e, U'[');
  assemble_stretched_glyph(e.engine, bracket, Axis::Vertical, units(2000), 0);
  ASSERT_EQ(bracket.glyphs.size(), 2u);
  EXPECT_NEAR(bracket.height, units(950), 1e-9);
  EXPECT_NEAR(bracket.glyphs[0].y_advance, 0.45, 1e-12);
  EXPECT_NEAR(bracket.italics_correction, units(25), 1e-9);
  EXPECT_TRUE(e.warnings().empty());
}

TEST(AssembleStretchedGlyph, ShortConnectorsWarnOnce) {
  MathEngine e;
  GlyphFragment bar = shaped_char(e, U'|');
  // Joints add 40 − 30 each and nothing grows, so 11 em is out of reach:
  // the measure stops at 1024 extenders with the full ratio 1.
  assemble_stretched_glyph(e.engine, bar, Axis::Vertical, units(11000), 0);
  ASSERT_EQ(bar.glyphs.size(), 1026u);
  EXPECT_NEAR(bar.height, units(10 * 1025 + 40), 1e-6);
  // The ratio still applies to the negative growth of each joint.
  EXPECT_NEAR(bar.glyphs[0].y_advance, (40 - 30 + 1.0 * (30 - 50)) / 1000.0, 1e-12);
  EXPECT_LT(bar.glyphs[0].y_advance, 0);
  ASSERT_EQ(e.sink.warnings().size(), 1u);
  const Diagnostic& w = e.sink.warnings()[0];
  EXPECT_EQ(w.message.view(),
            "glyph has assembly parts with overlap less than minConnectorOverlap");
  ASSERT_EQ(w.hints.size(), 2u);
  EXPECT_EQ(w.hints[0].text.view(), "its rendering may appear broken - this is probably a font bug");
  EXPECT_EQ(w.hints[1].text.view(), "please file an issue at " + std::string(kIssueTracker));
}

TEST(AssembleStretchedGlyph, GlyphCountIsCapped) {
  MathEngine e;
  // 100 extenders that never reach the target: 1024 repeats would build
  // 102,402 glyphs; the measure keeps the last n within 65,536.
  GlyphFragment many = shaped_char(e, U'∥');
  assemble_stretched_glyph(e.engine, many, Axis::Vertical, units(1e7), 0);
  EXPECT_EQ(many.glyphs.size(), 2 + 100 * 655u);
  EXPECT_LE(many.glyphs.size(), kMaxAssemblyGlyphs);
}

TEST(AssembleStretchedGlyph, HorizontalAssembly) {
  MathEngine e;
  GlyphFragment arrow = shaped_char(e, U'→');
  assemble_stretched_glyph(e.engine, arrow, Axis::Horizontal, units(3000), 0);
  // 700 + 200 per extender, 50 growable per joint: nine extenders.
  ASSERT_EQ(arrow.glyphs.size(), 11u);
  EXPECT_NEAR(arrow.width, units(3000), 1e-9);
  EXPECT_NEAR(arrow.accent_attach.top, units(1500), 1e-9);
  EXPECT_NEAR(arrow.accent_attach.bottom, units(1500), 1e-9);
  EXPECT_NEAR(*arrow.baseline, units(450), 1e-9);
  EXPECT_NEAR(arrow.height, units(500), 1e-9);
  EXPECT_EQ(arrow.glyphs[0].y_advance, 0);
  double sum = 0;
  for (const Glyph& g : arrow.glyphs) sum += g.x_advance;
  EXPECT_NEAR(sum * kSize, units(3000), 1e-6);
}

TEST(GlyphMetrics, ItalicsAndAccents) {
  MathEngine e;
  GlyphFragment f = shaped_char(e, U'f');
  EXPECT_NEAR(f.italics_correction, units(80), 1e-9);
  EXPECT_NEAR(f.width, units(580), 1e-9);  // the advance grows by the correction
  EXPECT_NEAR(f.accent_attach.top, units(300), 1e-9);
  EXPECT_NEAR(f.accent_attach.bottom, units(500 - 80) / 2, 1e-9);
  EXPECT_NEAR(*f.baseline, units(750), 1e-9);
  // Without an attachment the top one sits at the middle.
  GlyphFragment a = shaped_char(e, U'A');
  EXPECT_NEAR(a.accent_attach.top, units(300), 1e-9);
  EXPECT_FALSE(a.extended_shape);
}

}  // namespace
}  // namespace orvel::layout::math
