/*
 * Checks the gradient and tiling definitions an SVG export writes, and how shapes refer to them.
 * Small builders make gradients, tilings and rectangles from sizes in points. Some tests write one
 * shape through paint_shape and read the definitions its SvgExportState collected, while others
 * render a whole page and count elements in the text. Painting has to come first in both, since it
 * is what registers the definitions. Much of the checking concerns sharing: equal definitions are
 * written once, with separate references for different placements.
 */
#include "orvel-svg/paint_servers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "orvel-library/visualize/color.h"
#include "orvel-library/visualize/color_mix.h"
#include "orvel-library/visualize/gradient.h"
#include "orvel-svg/render.h"
#include "orvel-svg/shapes.h"
#include "units.h"
#include "count.h"
#include "page_of.h"

namespace orvel::svg {
namespace {

using library::Color;
using library::ColorSpace;
using library::Frame;
using library::FrameItem;
using library::GradientRecord;
using library::Paint;
using library::Rc;
using library::TilingRecord;
using library::Transform;

using testing::kPt;
constexpr double kDeg = std::numbers::pi / 180;

Color rgb(float r, float g, float b) {
  Color c;
  c.process = {ColorSpace::Rgb, {r, g, b, 1}};
  return c;
}
// The conversion's result is dereferenced without a test, so pass a colour and a space between
// which a conversion exists.
Color in_space(const Color& c, ColorSpace space) {
  return *library::color_to_space(c, {library::process_space_of(space), {}});
}

// Two stops, red at 0 and blue at 1, both already converted into the gradient's own space. The
// angle is in radians; linear below takes degrees.
Rc<GradientRecord> gradient(GradientRecord::Kind kind, ColorSpace space = ColorSpace::Oklab, double angle = 0,
                            GradientRecord::Relative relative = GradientRecord::Relative::Auto) {
  auto g = library::make_rc<GradientRecord>();
  g->kind = kind;
  g->space = space;
  g->angle = {angle};
  g->relative = relative;
  g->stops = {{in_space(rgb(1, 0, 0), space), {0}}, {in_space(rgb(0, 0, 1), space), {1}}};
  return g;
}
Rc<GradientRecord> linear(double angle_deg = 0, ColorSpace space = ColorSpace::Oklab) {
  return gradient(GradientRecord::Kind::Linear, space, angle_deg * kDeg);
}

// A rectangle with a size in points and no stroke, so its proportions are simply w / h.
library::Shape painted_rect(double w, double h, std::optional<Paint> fill) {
  library::Shape s;
  s.geometry.kind = library::Geometry::Kind::Rect;
  s.geometry.rect = {w * kPt, h * kPt};
  s.fill = std::move(fill);
  return s;
}
FrameItem painted_rect_item(double w, double h, std::optional<Paint> fill) {
  return FrameItem::shape(library::make_rc<library::Shape>(painted_rect(w, h, std::move(fill))));
}

using testing::page_of;

using testing::count;

// The value of attribute `name` in the first element that has it after
// `from`.
double attr(const std::string& svg, std::string_view name, size_t from = 0) {
  // The leading space keeps a short name from matching the end of a longer one, such as r inside
  // fr. std::stod then stops at the closing quote.
  const std::string key = " " + std::string(name) + "=\"";
  size_t at = svg.find(key, from);
  EXPECT_NE(at, std::string::npos) << name;
  return std::stod(svg.substr(at + key.size()));
}

// The sections of one shape's paint: the shape element and the gradient
// definitions and references written after it.
struct Written {
  std::string shape, defs;
};
// Paints one shape into its own writer, then writes the definitions the state gathered into a
// second one. The state belongs to the caller, so passing the same one again adds to what earlier
// shapes registered.
Written paint_shape(SvgExportState& state, const library::Shape& shape, const DrawState& ds = {}) {
  XmlWriter w;
  write_shape(state, w, ds, shape);
  XmlWriter d;
  // Gives the definitions an enclosing element; finish closes it.
  d.start("x");
  write_gradient_defs(state, d);
  write_gradient_refs(state, d);
  write_conic_wedges(state, d);
  write_tile_defs(state, d);
  write_tiling_refs(state, d);
  return {std::move(w).finish(), std::move(d).finish()};
}

// The end points lie in the unit square, which the paint's transform later stretches over the
// shape. The line starts at a corner that depends on the angle's quadrant, (0, 0) for 45 degrees
// and (1, 0) for 135, and has length |sin| + |cos|, so its end may fall outside the square, as it
// does for 45 degrees on a 20 by 10 box.
TEST(SvgGradient, LinearEndPointsFollowTheAngleCorrectedForTheProportions) {
  struct Case {
    double angle, w, h;
    double x1, y1, x2, y2;
  };
  // The angle corrected for a 20 by 10 box: the sine is divided by the ratio 2, which turns 45
  // degrees into atan(0.5), about 26.565. Its sine is about 0.447 and its cosine 0.894, so the
  // line ends near (1.2, 0.6).
  const double s45 = std::sin(std::atan2(std::sin(45 * kDeg) / 2, std::cos(45 * kDeg)));
  const double c45 = std::cos(std::atan2(std::sin(45 * kDeg) / 2, std::cos(45 * kDeg)));
  const Case cases[] = {
      {0, 10, 10, 0, 0, 1, 0},
      {90, 10, 10, 0, 0, 0, 1},
      {135, 10, 10, 1, 0, 0, 1},
      {200, 10, 10, 1, 1, 1 + std::cos(200 * kDeg) * (std::fabs(std::sin(200 * kDeg)) + std::fabs(std::cos(200 * kDeg))),
       1 + std::sin(200 * kDeg) * (std::fabs(std::sin(200 * kDeg)) + std::fabs(std::cos(200 * kDeg)))},
      {45, 20, 10, 0, 0, c45 * (s45 + c45), s45 * (s45 + c45)},
  };
  for (const Case& c : cases) {
    // A new state for each case keeps earlier gradients out of defs, where attr takes the first
    // match.
    SvgExportState state;
    const std::string defs = paint_shape(state, painted_rect(c.w, c.h, Paint(linear(c.angle)))).defs;
    EXPECT_NEAR(attr(defs, "x1"), c.x1, 1e-8) << c.angle;
    EXPECT_NEAR(attr(defs, "y1"), c.y1, 1e-8) << c.angle;
    EXPECT_NEAR(attr(defs, "x2"), c.x2, 1e-8) << c.angle;
    EXPECT_NEAR(attr(defs, "y2"), c.y2, 1e-8) << c.angle;
  }
  SvgExportState state;
  const std::string defs = paint_shape(state, painted_rect(20, 10, Paint(linear(45)))).defs;
  // Measures the direction from the written coordinates, a check that does not repeat the end
  // point formula.
  const double corrected = std::atan2(attr(defs, "y2") - attr(defs, "y1"), attr(defs, "x2") - attr(defs, "x1"));
  EXPECT_NEAR(corrected / kDeg, 26.565, 1e-3);
}

// The shape is three times as wide as high, yet the numbers set on the record appear unchanged:
// the correction for proportions applies to the angle of a linear gradient and not to a radial
// one. The second centre coordinate is not set here and is expected as 0.5.
TEST(SvgGradient, RadialWritesItsSixFractionsWhateverTheProportions) {
  auto g = gradient(GradientRecord::Kind::Radial);
  g->center[0] = {0.25};
  g->radius = {0.4};
  g->focal_center[0] = {0.3};
  g->focal_center[1] = {0.6};
  g->focal_radius = {0.1};
  SvgExportState state;
  const std::string defs = paint_shape(state, painted_rect(30, 10, Paint(g))).defs;
  EXPECT_NE(defs.find(R"~(<radialGradient id="f)~"), std::string::npos) << defs;
  EXPECT_NE(defs.find(R"~( spreadMethod="pad" gradientUnits="userSpaceOnUse" cx="0.25" cy="0.5" r="0.4" )~"
                      R"~(fx="0.3" fy="0.6" fr="0.1">)~"),
            std::string::npos)
      << defs;
}

// All three squares have ratio 1 and share one definition. The references differ by size: one
// spans 10 pt, the other 20 pt. Both larger squares use the second, because a gradient laid over
// the shape itself does not depend on where the shape stands.
TEST(SvgGradient, DefinitionsAreSharedPerProportionAndReferencesPerPlacement) {
  const Paint paint(linear(30));
  Frame frame(library::Size{200 * kPt, 200 * kPt});
  library::push_frame_item(frame, {0, 0}, painted_rect_item(10, 10, paint));
  library::push_frame_item(frame, {50 * kPt, 0}, painted_rect_item(20, 20, paint));
  library::push_frame_item(frame, {90 * kPt, 0}, painted_rect_item(20, 20, paint));
  std::string svg = render_svg_page(page_of(frame));
  EXPECT_EQ(count(svg, "<linearGradient id=\"f"), 1u) << svg;
  EXPECT_EQ(count(svg, "<linearGradient gradientTransform="), 2u) << svg;
  EXPECT_EQ(count(svg, "fill=\"url(#r"), 3u) << svg;

  // A 20 by 10 box has ratio 2, which changes the corrected angle and so needs a second
  // definition.
  library::push_frame_item(frame, {0, 50 * kPt}, painted_rect_item(20, 10, paint));
  svg = render_svg_page(page_of(frame));
  EXPECT_EQ(count(svg, "<linearGradient id=\"f"), 2u) << svg;
}

TEST(SvgGradient, PaintTransformsSpanTheShapeOrItsContainer) {
  const Paint self(linear());
  const Paint parent(gradient(GradientRecord::Kind::Linear, ColorSpace::Oklab, 0, GradientRecord::Relative::Parent));
  // Without height, the line checks that a zero side is replaced by one point.
  library::Shape line;
  line.geometry.kind = library::Geometry::Kind::Line;
  line.geometry.line_to = {40 * kPt, 0};
  // A container of 100 by 50 pt with the shape moved by (10, 20) pt. A paint relative to the
  // container has to undo that move, hence the negative offsets expected below.
  const DrawState moved{Transform::translate(10 * kPt, 20 * kPt), {100 * kPt, 50 * kPt}};
  // Scaling x by 0 cannot be inverted, so there is no way to place the paint back.
  const DrawState singular{Transform::scale(0, 1), {100 * kPt, 50 * kPt}};
  struct Case {
    const char* what;
    Transform got, want;
  };
  // The matrices mix units: the scale entries are in points, while the offsets are in library
  // units, which append_transform divides when writing.
  const Case cases[] = {
      {"the box", paint_transform({}, self, painted_rect(20, 10, self), false), {20, 0, 0, 10, 0, 0}},
      {"a negative width runs the other way", paint_transform({}, self, painted_rect(-20, 10, self), false),
       {-20, 0, 0, 10, 0, 0}},
      {"a zero height counts as one", paint_transform({}, self, line, false), {40, 0, 0, 1, 0, 0}},
      {"the container, placed back", paint_transform(moved, parent, painted_rect(5, 5, parent), false),
       {100, 0, 0, 50, -10 * kPt, -20 * kPt}},
      {"a singular state places by the identity", paint_transform(singular, parent, painted_rect(5, 5, parent), false),
       {100, 0, 0, 50, 0, 0}},
      {"text is self-relative only when asked", text_paint_transform(moved, self), {100, 0, 0, 50, -10 * kPt, -20 * kPt}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // With Relative::Self set outright, text uses the gradient unplaced, so the transform must be
  // the identity.
  auto own = gradient(GradientRecord::Kind::Linear, ColorSpace::Oklab, 0, GradientRecord::Relative::Self);
  EXPECT_TRUE(library::transform_is_identity(text_paint_transform(moved, Paint(own))));
}

// What a viewer blending straight in sRGB shows between two written stops
// stays within the threshold of the gradient's own colour, unless the
// pair was cut as finely as allowed.
TEST(SvgGradient, AddedStopsKeepAStraightSrgbBlendCloseToTheGradient) {
  // Resolves spot colours first, so the comparison is made on the colours a viewer is given.
  auto srgb = [](const Color& c) { return library::color_to_srgb(shown_color(c)); };
  for (ColorSpace space : {ColorSpace::Oklab, ColorSpace::Oklch, ColorSpace::Hsl, ColorSpace::LinearRgb}) {
    auto g = linear(0, space);
    const std::vector<WrittenStop> stops = written_stops(*g);
    // More than two stops proves that some were added, without which the loop below would check
    // little.
    ASSERT_GT(stops.size(), 2u);
    // One pair may be cut into at most 64 parts, which puts 63 new stops between the two given
    // ones.
    EXPECT_LE(stops.size(), 2u + 63u);
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
      // The midpoint of a pair is compared: the gradient's own colour there against the average of
      // the two written stops.
      const double mid = (stops[i].offset + stops[i + 1].offset) / 2;
      const library::ProcessColor own = srgb(library::gradient_sample(*g, mid));
      const library::ProcessColor a = srgb(stops[i].color), b = srgb(stops[i + 1].color);
      float sum = 0;
      for (int k = 0; k < 3; ++k) {
        float d = own.c[k] - (a.c[k] + b.c[k]) / 2;
        sum += d * d;
      }
      // Pairs already at the finest width, 1/64 of the range, are exempt, as they cannot be cut
      // further. The small margin absorbs rounding in the offsets.
      if (stops[i + 1].offset - stops[i].offset > 1.0 / 64 + 1e-12) {
        // The limit is on the distance over the three channels together, not on each one alone.
        EXPECT_LE(std::sqrt(sum), 0.001f) << i;
      }
    }
  }
  // In the sRGB space the straight blend is the gradient itself, so the two given stops are
  // enough.
  EXPECT_EQ(written_stops(*linear(0, ColorSpace::Rgb)).size(), 2u);
}

// A third is written as 33.33%, with two decimals. The two stops at 0.5 must both survive, and in
// their given order, since together they make the hard edge from green to blue. With anti_alias
// off the output holds just the five stops given.
TEST(SvgGradient, StopsAreWrittenInTheirSpaceWithRoundedOffsets) {
  auto g = linear(0, ColorSpace::Rgb);
  g->stops = {{rgb(1, 0, 0), {0}}, {rgb(0, 1, 0), {1.0 / 3}}, {rgb(0, 1, 0), {0.5}}, {rgb(0, 0, 1), {0.5}},
              {rgb(0, 0, 1), {1}}};
  g->anti_alias = false;
  SvgExportState state;
  const std::string defs = paint_shape(state, painted_rect(10, 10, Paint(g))).defs;
  EXPECT_NE(defs.find(R"~(<stop offset="0%" stop-color="#ff0000"/><stop offset="33.33%" stop-color="#00ff00"/>)~"
                      R"~(<stop offset="50%" stop-color="#00ff00"/><stop offset="50%" stop-color="#0000ff"/>)~"
                      R"~(<stop offset="100%" stop-color="#0000ff"/>)~"),
            std::string::npos)
      << defs;
}

// In a spot colorant's space a stop of that colorant shows its fallback
// lightened by the missing tint; a process stop, which no conversion
// brings into that space, is written as its own colour.
TEST(SvgGradient, AStopThatCannotEnterTheSpaceKeepsItsOwnColour) {
  auto colorant = library::make_rc<library::SpotColorant>();
  colorant->fallback = {ColorSpace::Rgb, {0.2f, 0.4f, 0.6f, 1}};
  Color spot;
  spot.kind = library::ColorKind::Spot;
  spot.colorant = colorant;
  // No tint at all means a factor of 1 in shown_color, which lightens the fallback fully to white:
  // the expected #ffffff.
  spot.tint = 0.0;
  auto g = linear(0, ColorSpace::Rgb);
  // Makes the colorant the gradient's space. The spot stop is of that same colorant, while the red
  // process stop has no form in it.
  g->space_colorant = colorant;
  g->stops = {{spot, {0}}, {rgb(1, 0, 0), {1}}};
  g->anti_alias = false;
  SvgExportState state;
  const std::string defs = paint_shape(state, painted_rect(10, 10, Paint(g))).defs;
  EXPECT_NE(defs.find(R"~(<stop offset="0%" stop-color="#ffffff"/><stop offset="100%" stop-color="#ff0000"/>)~"),
            std::string::npos)
      << defs;
}

TEST(SvgGradient, AConicGradientIsAPatternOf360WedgesSharedByEqualUses) {
  const Paint conic(gradient(GradientRecord::Kind::Conic));
  SvgExportState state;
  XmlWriter w;
  write_shape(state, w, {}, painted_rect(10, 10, conic));
  // Same size at another place. The default gradient is laid over the shape, so the move does not
  // change the paint and the pattern is expected once.
  write_shape(state, w, {Transform::translate(30 * kPt, 0), {}}, painted_rect(10, 10, conic));
  XmlWriter d;
  d.start("x");
  write_gradient_defs(state, d);
  // Read once the definitions are written and before the wedges are, so that it can be compared
  // with the number of wedge gradients in the output.
  const size_t wedges = state.conic_wedges.size();
  write_conic_wedges(state, d);
  const std::string defs = std::move(d).finish();
  EXPECT_EQ(count(defs, "<pattern id=\"f"), 1u);
  // The pattern's tile runs from -0.5 to 1.5 on both axes, so the unit square lies well inside it
  // and no repeat shows there.
  EXPECT_NE(defs.find(R"~(viewBox="0 0 1 1" preserveAspectRatio="none" patternUnits="userSpaceOnUse" )~"
                      R"~(width="2" height="2" x="-0.5" y="-0.5">)~"),
            std::string::npos);
  EXPECT_EQ(count(defs, "<path d="), 360u);
  EXPECT_EQ(count(defs, " shape-rendering=\"optimizeSpeed\""), 360u);
  // Wedges of equal appearance may share a gradient, so there can be fewer gradients than the 360
  // paths. Each one kept in the state must be written exactly once.
  EXPECT_GT(wedges, 1u);
  EXPECT_LE(wedges, 360u);
  EXPECT_EQ(count(defs, "gradientUnits=\"objectBoundingBox\""), wedges);
}

// Sizes are in points and the spacing applies to both axes. The record takes ownership of the
// cell, so each call needs a frame of its own.
Rc<TilingRecord> tiling(Frame cell, double w, double h, double spacing = 0,
                        TilingRecord::Relative relative = TilingRecord::Relative::Auto) {
  auto t = library::make_rc<TilingRecord>();
  t->size[0] = w * kPt;
  t->size[1] = h * kPt;
  t->spacing[0] = t->spacing[1] = spacing * kPt;
  t->relative = relative;
  t->frame = std::make_unique<const Frame>(std::move(cell));
  return t;
}
// A square cell covered by a single rectangle, 4 pt a side unless told otherwise.
Frame cell_with(std::optional<Paint> fill, double side = 4) {
  Frame f(library::Size{side * kPt, side * kPt});
  library::push_frame_item(f, {0, 0}, painted_rect_item(side, side, std::move(fill)));
  return f;
}

TEST(SvgTiling, TilesAreSharedByCellAndPlacedByReference) {
  const Paint self(tiling(cell_with(Paint(rgb(1, 0, 0))), 4, 4, 0, TilingRecord::Relative::Self));
  const Paint parent(tiling(cell_with(Paint(rgb(1, 0, 0))), 4, 4, 0, TilingRecord::Relative::Parent));
  // A separate record with equal contents, which shows that sharing goes by what the cell holds
  // and not by the record's address.
  const Paint twin(tiling(cell_with(Paint(rgb(1, 0, 0))), 4, 4, 0, TilingRecord::Relative::Self));

  Frame frame(library::Size{100 * kPt, 100 * kPt});
  library::push_frame_item(frame, {0, 0}, painted_rect_item(10, 10, self));
  library::push_frame_item(frame, {20 * kPt, 0}, painted_rect_item(10, 10, twin));
  std::string svg = render_svg_page(page_of(frame));
  EXPECT_EQ(count(svg, "<pattern id=\"t"), 1u) << svg;
  // A tiling relative to its own shape is expected to need no placement, so the shapes point at
  // the tile itself.
  EXPECT_EQ(count(svg, "<pattern patternTransform"), 0u) << svg;

  Frame placed(library::Size{100 * kPt, 100 * kPt});
  library::push_frame_item(placed, {10 * kPt, 0}, painted_rect_item(10, 10, parent));
  library::push_frame_item(placed, {40 * kPt, 30 * kPt}, painted_rect_item(10, 10, parent));
  svg = render_svg_page(page_of(placed));
  EXPECT_EQ(count(svg, "<pattern id=\"t"), 1u) << svg;
  // The references undo each shape's position so that the tiles line up across the container. The
  // first is moved by (10, 0), and a zero y is dropped from the text: "translate(-10)".
  EXPECT_NE(svg.find(R"~(<pattern patternTransform="translate(-10)" id="p)~"), std::string::npos) << svg;
  EXPECT_NE(svg.find(R"~(<pattern patternTransform="translate(-40 -30)" id="p)~"), std::string::npos) << svg;
}

// The outer cell is painted with another tiling and a gradient, so drawing it registers both. What
// a cell uses is expected ahead of it in the output, with gradients ahead of tiles.
TEST(SvgTiling, ACellIsWrittenWithItsSpacingAfterWhatItPaints) {
  const Paint inner(tiling(cell_with(Paint(rgb(0, 1, 0)), 2), 2, 2));
  Frame cell(library::Size{20 * kPt, 20 * kPt});
  library::push_frame_item(cell, {0, 0}, painted_rect_item(10, 10, inner));
  library::push_frame_item(cell, {10 * kPt, 10 * kPt}, painted_rect_item(10, 10, Paint(linear())));
  const Paint outer(tiling(std::move(cell), 20, 20, 5));
  Frame frame(library::Size{100 * kPt, 100 * kPt});
  library::push_frame_item(frame, {0, 0}, painted_rect_item(50, 50, outer));
  const std::string svg = render_svg_page(page_of(frame));

  const size_t gradient_at = svg.find("<linearGradient id=\"f");
  const size_t inner_at = svg.find("<pattern id=\"t");
  // The search goes on past the inner tile, so this finds the second one, which must be the outer.
  const size_t outer_at = svg.find("<pattern id=\"t", inner_at + 1);
  ASSERT_NE(gradient_at, std::string::npos) << svg;
  ASSERT_NE(outer_at, std::string::npos) << svg;
  EXPECT_LT(gradient_at, inner_at);
  // Without spacing, the tile is as large as its 2 pt cell.
  EXPECT_NE(svg.find(R"~(width="2" height="2" x="0" y="0" patternUnits="userSpaceOnUse" viewBox="0 0 2 2")~", inner_at),
            std::string::npos);
  // The spacing is added to each side: 20 + 5 = 25, for the tile's size and its viewBox alike,
  // which leaves the gap empty and the cell unscaled.
  EXPECT_NE(svg.find(R"~(width="25" height="25" x="0" y="0" patternUnits="userSpaceOnUse" viewBox="0 0 25 25")~",
                     outer_at),
            std::string::npos)
      << svg;
}

// Every level's cell uses the level below twice: drawing each use's cell
// again would take 2^24 drawings.
TEST(SvgTiling, DeeplyNestedTilingsAreDrawnOncePerRecord) {
  Paint paint(rgb(0, 0, 1));
  // Each pass wraps the paint so far in a tiling whose cell shows it twice, side by side. Both
  // rectangles hold the same paint, so a drawing made for one can serve the other.
  for (int level = 0; level < 24; ++level) {
    Frame cell(library::Size{4 * kPt, 2 * kPt});
    library::push_frame_item(cell, {0, 0}, painted_rect_item(2, 2, paint));
    library::push_frame_item(cell, {2 * kPt, 0}, painted_rect_item(2, 2, paint));
    paint = Paint(tiling(std::move(cell), 4, 2));
  }
  Frame frame(library::Size{100 * kPt, 100 * kPt});
  library::push_frame_item(frame, {0, 0}, painted_rect_item(50, 50, paint));
  const std::string svg = render_svg_page(page_of(frame));
  // One tile for each level: a cell refers to the level below it, so no two levels have equal
  // contents to share.
  EXPECT_EQ(count(svg, "<pattern id=\"t"), 24u);
}

}  // namespace
}  // namespace orvel::svg
