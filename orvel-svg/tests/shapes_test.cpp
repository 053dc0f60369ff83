/*
 * Checks how shapes, strokes and colours become SVG attributes and colour text. Shapes go through
 * write_shape with a fresh export state and writer for each call, so no definitions carry over
 * between cases. Attribute order is part of the expectation, because whole elements are compared
 * as text. Colours are tested directly through color_text, apart from any shape.
 */
#include "orvel-svg/shapes.h"

#include <gtest/gtest.h>

#include <limits>
#include "units.h"

namespace orvel::svg {
namespace {

using library::Color;
using library::ColorSpace;
using library::Paint;

using testing::kPt;

// The meaning of the four numbers depends on the space: alpha is the fourth for Rgb but the second
// for Luma, and Cmyk uses all four for ink.
Color process(ColorSpace space, float a, float b, float c, float d) {
  Color color;
  color.process = {space, {a, b, c, d}};
  return color;
}

std::string shape_svg(const library::Shape& shape, const DrawState& ds = {}) {
  SvgExportState state;
  XmlWriter w;
  write_shape(state, w, ds, shape);
  return std::move(w).finish();
}

library::Shape rect_shape(double w, double h) {
  library::Shape s;
  s.geometry.kind = library::Geometry::Kind::Rect;
  s.geometry.rect = {w * kPt, h * kPt};
  return s;
}

TEST(SvgShape, WritesFillThenStrokeThenTransformThenPathData) {
  library::Shape s = rect_shape(20, 10);
  // Without a fill the element says fill="none" and leaves out fill-rule.
  EXPECT_EQ(shape_svg(s), R"~(<path fill="none" d="M 0 0v 10h 20v -10Z "/>)~");

  s.fill = Paint(process(ColorSpace::Rgb, 1, 0, 0, 1));
  s.fill_rule = library::FillRule::EvenOdd;
  library::FixedStroke stroke;
  stroke.thickness = 2 * kPt;
  stroke.cap = library::LineCap::Round;
  stroke.join = library::LineJoin::Bevel;
  // A dash pattern that is present but empty still writes both dash attributes, unlike a stroke
  // with no pattern.
  stroke.dash = library::DashPattern<double, double>{};
  s.stroke = stroke;
  EXPECT_EQ(shape_svg(s, {library::Transform::translate(kPt, 0), {}}),
            R"~(<path fill="#ff0000" fill-rule="evenodd" stroke="#000000" stroke-width="2" )~"
            R"~(stroke-linecap="round" stroke-linejoin="bevel" stroke-miterlimit="4" )~"
            R"~(stroke-dashoffset="0" stroke-dasharray="" transform="translate(1)" d="M 0 0v 10h 20v -10Z "/>)~");
}

TEST(SvgShape, DashesAreWrittenInPointsAfterTheirOffset) {
  library::Shape s = rect_shape(1, 1);
  library::FixedStroke stroke;
  library::DashPattern<double, double> dash;
  dash.array.push_back(3 * kPt);
  dash.array.push_back(1.5 * kPt);
  dash.phase = kPt;
  stroke.dash = dash;
  s.stroke = stroke;
  EXPECT_NE(shape_svg(s).find(R"~(stroke-dashoffset="1" stroke-dasharray="3 1.5")~"), std::string::npos);
}

// SVG requires a miter limit of at least 1, so smaller values and NaN become 1. Infinity has no
// number form in SVG and is capped at 1000000000, as are larger finite limits.
TEST(SvgShape, MiterLimitsAreWrittenAsViewersAcceptThem) {
  const struct {
    double limit;
    const char* text;
  } cases[] = {
      {std::numeric_limits<double>::infinity(), "1000000000"},
      {1e12, "1000000000"},
      {0.5, "1"},
      {0, "1"},
      {std::nan(""), "1"},
      {4, "4"},
      {1.5, "1.5"},
  };
  for (const auto& c : cases) {
    library::FixedStroke stroke;
    stroke.miter_limit = c.limit;
    SvgExportState state;
    XmlWriter w;
    // write_stroke only adds attributes, so an element has to be open before the call.
    w.start("path");
    write_stroke(state, w, stroke, 1, {});
    std::string out = std::move(w).finish();
    EXPECT_NE(out.find(std::string("stroke-miterlimit=\"") + c.text + "\""), std::string::npos) << out;
  }
}

// Hex channels are rounded: 0.5 * 255 = 127.5 gives 128, or 80 in hex. An opaque alpha is left out
// of the text, and hues are normalised first, so 190 is written as -170.
TEST(SvgColor, EachSpaceHasItsTextAndAlphaIsKept) {
  const struct {
    Color color;
    const char* text;
  } cases[] = {
      {process(ColorSpace::Rgb, 1, 0.5f, 0, 1), "#ff8000"},
      {process(ColorSpace::Rgb, 1, 0.5f, 0, 0.5f), "#ff800080"},
      {process(ColorSpace::Luma, 0, 1, 0, 0), "#000000"},
      {process(ColorSpace::Cmyk, 0, 0, 0, 0), "#ffffff"},
      {process(ColorSpace::Oklab, 0.5f, 0.125f, -0.0625f, 1), "oklab(50% 0.125 -0.0625)"},
      {process(ColorSpace::Oklab, 0.5f, 0.125f, -0.0625f, 0.5f), "oklab(50% 0.125 -0.0625 / 0.5)"},
      {process(ColorSpace::Oklch, 0.75f, 0.25f, 190, 1), "oklch(75% 0.25 -170)"},
      {process(ColorSpace::LinearRgb, 0.25f, 0.5f, 1, 1), "color(srgb-linear 0.25 0.5 1)"},
      {process(ColorSpace::Hsl, 540, 0.5f, 0.25f, 1), "hsl(180deg 50% 25)"},
      {process(ColorSpace::Hsl, 120, 1, 0.5f, 0.5f), "hsla(120deg 100% 50 / 0.5)"},
  };
  for (const auto& c : cases) EXPECT_EQ(color_text(c.color), c.text);
}

// The range excludes -180 and includes 180, so both ends of the circle share one spelling.
TEST(SvgColor, HuesAreNormalisedIntoTheHalfOpenCircle) {
  EXPECT_EQ(normalize_hue(190), -170);
  EXPECT_EQ(normalize_hue(-180), 180);
  EXPECT_EQ(normalize_hue(540), 180);
  EXPECT_EQ(normalize_hue(0), 0);
}

TEST(SvgColor, ASpotColourShowsItsFallbackLightenedByTheMissingTint) {
  auto colorant = library::make_rc<library::SpotColorant>();
  // At full tint the fallback appears unchanged: 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153,
  // or 33, 66 and 99 in hex. Tint 0 gives white.
  colorant->fallback = {ColorSpace::Rgb, {0.2f, 0.4f, 0.6f, 1}};
  Color spot;
  spot.kind = library::ColorKind::Spot;
  spot.colorant = colorant;
  spot.tint = 1.0;
  EXPECT_EQ(color_text(spot), "#336699");
  spot.tint = 0.0;
  EXPECT_EQ(color_text(spot), "#ffffff");
}

}  // namespace
}  // namespace orvel::svg
