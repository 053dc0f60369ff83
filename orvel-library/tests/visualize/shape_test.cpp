/*
 * Checks the rectangle, square, ellipse and circle elements and the curve builders for their
 * outlines. The element tests build content through constructors or set rules, then compare its
 * printed form, the fields read through a style chain, or the resolved shape with fixed text and
 * numbers. Arguments, style lists and chains are made in that order, and each inner chain is
 * linked to an outer one that stays in scope while fields are read. The curve tests call the
 * builders directly and look at the kind and points of the items they return.
 */
#include <gtest/gtest.h>

#include <string>

#include "../layout/elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/visualize/shape.h"
#include "../foundations/value_makers.h"

namespace orvel::library {
namespace {

using testing::construct_elem;
using testing::dict;
using testing::make_args;
using testing::outcome;
using testing::read_field;
using testing::set_elem;

using orvel::library::testing::pt;
using orvel::library::testing::em;
// Opaque red, with channels given as floats from 0 to 1; the expected strings print it as
// rgb("#ff0000").
Value shape_red() {
  Color c;
  c.process = {ColorSpace::Rgb, {1, 0, 0, 1}};
  return Value::color(c);
}

// A multi-line representation on one line.
std::string shape_one_line(std::string s) {
  // Three replacements undo the line breaks: after the opening bracket, between entries, and
  // before the closing bracket, where the trailing comma goes too. So "(\n  left: 2pt,\n  top:
  // 1pt,\n)" becomes "(left: 2pt, top: 1pt)". The patterns expect an indent of two spaces, so
  // deeper nesting would leave extra spaces behind.
  for (auto [from, to] : {std::pair<std::string, std::string>{"(\n  ", "("}, {",\n  ", ", "},
                          {",\n)", ")"}}) {
    // Each search starts again from the beginning, and the loop ends because no replacement
    // contains a line break and so cannot form its own pattern again.
    for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
  }
  return s;
}

const ElementRecord& shape_rect() { return element_record<RectElem>(); }
const ElementRecord& square() { return element_record<SquareElem>(); }
const ElementRecord& ellipse() { return element_record<EllipseElem>(); }
const ElementRecord& circle() { return element_record<CircleElem>(); }

// Runs a set rule and returns its styles. A refused rule marks the test as failed and yields an
// empty list, so the calling test goes on and may report further mismatches that follow from the
// first.
Styles shape_styles_of(const ElementRecord& rec,
                 std::initializer_list<std::pair<const char*, Value>> items) {
  auto s = set_elem(rec, make_args(items));
  EXPECT_TRUE(s) << (s ? "" : s.error()[0].message.str());
  return s ? *s : Styles{};
}

// Constructs an element that is expected to be valid. On an error the test is marked as failed and
// none is returned, so a caller that goes on to use the value as content depends on the
// construction having worked.
Value shape_make(const ElementRecord& rec, std::initializer_list<std::pair<const char*, Value>> items) {
  auto v = construct_elem(rec, make_args(items));
  EXPECT_TRUE(v) << outcome(v);
  return v ? *v : Value::none();
}

TEST(Shapes, ConstructorsTakeTheirArgumentsOrRefuseThem) {
  struct Case {
    const ElementRecord& rec;
    // Each list's backing array lives as long as the cases array, because the braces initialise
    // the aggregate directly. Copying a Case to a longer-lived place would copy only the list's
    // handle and leave it pointing at dead elements.
    std::initializer_list<std::pair<const char*, Value>> args;
    std::string expected;
  };
  // The number after @ tells which argument is blamed: 10 plus its index for its value, 20 plus
  // its index for the argument as a whole. A width given second and not accepted is therefore @21,
  // while a bad first value is @10. A size of auto still counts as given, so a height beside it is
  // refused. A radius is doubled: 5pt gives a width and height of 10pt, and 1em gives 2em.
  // Fractions are accepted for height but not for width.
  const Case cases[] = {
      {square(), {{"size", pt(20)}}, "square(width: 0% + 20pt, height: 0% + 20pt)"},
      {square(), {{"size", pt(20)}, {"width", pt(10)}}, "error: unexpected argument: width @21"},
      {square(), {{"size", Value::auto_()}, {"height", Value::fraction({1})}},
       "error: unexpected argument: height @21"},
      {square(), {{"height", Value::fraction({1})}}, "square(height: 1fr)"},
      {circle(), {{"radius", pt(5)}}, "circle(width: 0% + 10pt, height: 0% + 10pt)"},
      {circle(), {{"radius", em(1)}}, "circle(width: 0% + 2em, height: 0% + 2em)"},
      {circle(), {{"radius", Value::auto_()}}, "circle(width: auto, height: auto)"},
      {circle(), {{"radius", Value::ratio({0.5})}},
       "error: expected length or auto, found ratio @10"},
      {circle(), {{"width", Value::ratio({0.5})}}, "circle(width: 50% + 0pt)"},
      {shape_rect(), {{"width", Value::fraction({1})}},
       "error: expected relative length or auto, found fraction @10"},
      {shape_rect(), {{"height", Value::fraction({1})}}, "rect(height: 1fr)"},
      {ellipse(), {{"radius", pt(3)}}, "error: unexpected argument: radius @20"},
      {shape_rect(), {{nullptr, pt(10)}}, "error: unexpected argument @20"},
      {shape_rect(), {{nullptr, Value::none()}}, "rect(body: none)"},
      {shape_rect(), {{"stroke", Value::integer(5)}},
       "error: expected length, color, gradient, tiling, dictionary, stroke, none, or auto, "
       "found integer @10 | a length needs a unit - did you mean 5pt?"},
      {ellipse(), {{"stroke", Value::integer(5)}},
       "error: expected length, color, gradient, tiling, dictionary, stroke, none, or auto, "
       "found integer @10 | a length needs a unit - did you mean 5pt?"},
      // The first failing argument in field order decides.
      {shape_rect(), {{"inset", Value::integer(1)}, {"fill", Value::integer(2)}},
       "error: expected color, gradient, tiling, or none, found integer @11"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(construct_elem(c.rec, make_args(c.args))), c.expected)
        << c.rec.name << " " << c.expected;
}

// An unnamed argument ends up in the body field, and a missing one reads back as none instead of
// failing.
TEST(Shapes, PositionalContentIsTheBody) {
  Value body = text_element_content(Str("hi"));
  Value r = shape_make(shape_rect(), {{nullptr, body}});
  EXPECT_EQ(read_field(r, "body"), "[hi]");
  EXPECT_EQ(read_field(shape_make(shape_rect(), {}), "body"), "none");
}

TEST(Shapes, ShorthandsAreNoFields) {
  EXPECT_FALSE(square().field_id("size"));
  EXPECT_FALSE(circle().field_id("radius"));
  // Square's width has index 1 because the size shorthand keeps entry 0 of the record, although
  // looking it up by name finds nothing. Body at 8 is then the last of square's nine entries, so
  // removing the shorthand entry would shift the other indices.
  EXPECT_EQ(square().field_id("width"), 1);
  EXPECT_EQ(square().field_id("body"), 8);
  EXPECT_EQ(circle().field_id("outset"), 6);
  EXPECT_EQ(shape_rect().field_id("radius"), 4);
  EXPECT_FALSE(ellipse().field_id("radius"));
  // The records still document them, never stored and always equal.
  const FieldRecord& size = square().fields[0];
  EXPECT_EQ(size.name, "size");
  EXPECT_FALSE(size.settable || size.positional);
  EXPECT_EQ(repr_string(*size.default_value()), "auto");
  EXPECT_EQ(repr_string(*circle().fields[0].default_value()), "0pt");
  // Although 3pt is passed as size, the finished element reports no size: the constructor has
  // already turned it into width and height.
  Value a = shape_make(square(), {{"size", pt(3)}});
  EXPECT_FALSE(size.has(*a.as_content().header));
  EXPECT_FALSE(size.get(*a.as_content().header));
  EXPECT_EQ(shape_rect().fields.size(), 8u);
  EXPECT_EQ(square().fields.size(), 9u);
  EXPECT_EQ(ellipse().fields.size(), 7u);
  EXPECT_EQ(circle().fields.size(), 8u);
}

TEST(Shapes, ShorthandSetRulesFillWidthAndHeight) {
  // One radius of 5pt produces two properties of 10pt each. They print differently because the
  // width is a custom-or-auto value and the height is a sizing that can also be a fraction.
  EXPECT_EQ(testing::set_outcome(circle(), make_args({{"radius", pt(5)}})),
            "width=Custom(10pt), height=Rel(10pt)");
  Styles styles = shape_styles_of(circle(), {{"radius", pt(5)}});
  StyleChain chain(styles);
  // The element's own width replaces only the width from the set rule. The height still comes from
  // the chain, as the two became separate properties when the radius was expanded.
  Value own = shape_make(circle(), {{"width", pt(3)}});
  EXPECT_EQ(read_field(own, "width", chain), "0% + 3pt");
  EXPECT_EQ(read_field(own, "height", chain), "0% + 10pt");
  EXPECT_EQ(testing::set_outcome(square(), make_args({{"size", pt(2)}, {"width", pt(1)}})),
            "error: unexpected argument: width @21");
}

// Rectangle strokes fold side by side, and within a side part by part, so an inner paint can join
// an outer thickness. Auto and none do not merge; they cut off what lies outside them.
TEST(Shapes, StrokesFoldFromTheOutermostSettingInwards) {
  Styles thick = shape_styles_of(shape_rect(), {{"stroke", pt(2)}});
  StyleChain outer(thick);
  // Only the top is named, so it takes red over the outer 2pt, while the three other sides keep
  // the plain 2pt.
  Value top_red = shape_make(shape_rect(), {{"stroke", dict({{"top", shape_red()}})}});
  EXPECT_EQ(shape_one_line(read_field(top_red, "stroke", outer)),
            "(left: 2pt, top: 2pt + rgb(\"#ff0000\"), right: 2pt, bottom: 2pt)");

  Styles reds = shape_styles_of(shape_rect(), {{"stroke", shape_red()}});
  StyleChain red_chain(reds);
  EXPECT_EQ(read_field(shape_make(shape_rect(), {{"stroke", Value::auto_()}}), "stroke", red_chain), "auto");
  EXPECT_EQ(read_field(shape_make(shape_rect(), {{"stroke", Value::none()}}), "stroke", red_chain), "none");
  EXPECT_EQ(read_field(shape_make(shape_rect(), {}), "stroke", red_chain), "rgb(\"#ff0000\")");

  // An auto in the middle hides the 2pt outside it; a none on a side hides
  // that side's outer paint.
  Styles hidden = shape_styles_of(shape_rect(), {{"stroke", Value::auto_()}});
  StyleChain middle = outer.chain(hidden);
  // From the inside out the chain holds red, auto and 2pt. Folding stops at the auto, so the
  // result is red without a thickness.
  StyleChain inner = middle.chain(reds);
  EXPECT_EQ(read_field(shape_make(shape_rect(), {}), "stroke", inner), "rgb(\"#ff0000\")");
  Styles top_none = shape_styles_of(shape_rect(), {{"stroke", dict({{"top", Value::none()}})}});
  // The top now meets 1pt from the element, then none, then red. The none keeps the red away from
  // the 1pt, and the other sides, which nothing interrupts, stay red.
  StyleChain red_then_none = red_chain.chain(top_none);
  Value top_thin = shape_make(shape_rect(), {{"stroke", dict({{"top", pt(1)}})}});
  EXPECT_EQ(shape_one_line(read_field(top_thin, "stroke", red_then_none)),
            "(left: rgb(\"#ff0000\"), top: 1pt, right: rgb(\"#ff0000\"), bottom: "
            "rgb(\"#ff0000\"))");

  // The ellipse's one stroke: auto and none hide, strokes merge.
  Styles e_thick = shape_styles_of(ellipse(), {{"stroke", pt(2)}});
  Styles e_none = shape_styles_of(ellipse(), {{"stroke", Value::none()}});
  StyleChain e_outer(e_thick);
  // With the none between them, red from the element no longer picks up the outer 2pt, and an
  // element without a stroke reads none.
  StyleChain e_inner = e_outer.chain(e_none);
  EXPECT_EQ(read_field(shape_make(ellipse(), {{"stroke", shape_red()}}), "stroke", e_outer),
            "2pt + rgb(\"#ff0000\")");
  EXPECT_EQ(read_field(shape_make(ellipse(), {{"stroke", shape_red()}}), "stroke", e_inner),
            "rgb(\"#ff0000\")");
  EXPECT_EQ(read_field(shape_make(ellipse(), {}), "stroke", e_inner), "none");
}

TEST(Shapes, SpacingsAndRadiiFoldPerSideAndCorner) {
  Value r = shape_make(shape_rect(), {{"inset", dict({{"x", pt(2)}})},
                          {"radius", dict({{"top-left", pt(3)}})}});
  // The cast to RectElem is valid only because the value was built from the rectangle's record
  // just above; the empty second argument leaves the defaults as the sole outer setting.
  ResolvedShape s = resolve_shape(static_cast<const RectElem&>(*r.as_content().header), {});
  // The key x covers left and right, which become 2pt. Top and bottom were not given, so they keep
  // the default inset of 5pt that a plain rectangle reads back below.
  EXPECT_EQ(s.inset.left.v->len.abs, Length::pt(2).abs);
  EXPECT_EQ(s.inset.right.v->len.abs, Length::pt(2).abs);
  EXPECT_EQ(s.inset.top.v->len.abs, Length::pt(5).abs);
  EXPECT_EQ(s.inset.bottom.v->len.abs, Length::pt(5).abs);
  EXPECT_EQ(s.radius.top_left.v->len.abs, Length::pt(3).abs);
  // Corners without a setting stay empty instead of becoming zero, so later code can tell an unset
  // radius from a radius of 0pt.
  EXPECT_FALSE(s.radius.top_right.v || s.radius.bottom_right.v || s.radius.bottom_left.v);
  EXPECT_FALSE(s.outset.left.v);
  EXPECT_FALSE(s.fill);
  EXPECT_TRUE(s.sides_stroke.is_auto());

  Styles outer = shape_styles_of(shape_rect(), {{"outset", pt(1)}});
  StyleChain chain(outer);
  // The element sets the top alone, so 4pt wins there and the other three sides show the 1pt from
  // the set rule.
  Value own = shape_make(shape_rect(), {{"outset", dict({{"top", pt(4)}})}});
  EXPECT_EQ(shape_one_line(read_field(own, "outset", chain)),
            "(left: 0% + 1pt, top: 0% + 4pt, right: 0% + 1pt, bottom: 0% + 1pt)");
  EXPECT_EQ(read_field(shape_make(shape_rect(), {}), "fill"), "none");
  EXPECT_EQ(read_field(shape_make(shape_rect(), {}), "stroke"), "auto");
  EXPECT_EQ(read_field(shape_make(shape_rect(), {}), "inset"), "0% + 5pt");
}

TEST(CurveBuilders, EllipseAndRectOutlines) {
  const double p = Length::pt(1).abs;
  // A zero size still yields the full five items, a move and four cubics, with each point at the
  // origin, so callers can rely on the same shape of curve.
  Curve zero = curve_ellipse({0, 0});
  ASSERT_EQ(zero.items.size(), 5u);
  for (const CurveItem& item : zero.items)
    for (const Point& q : item.p) EXPECT_EQ(q, (Point{0, 0}));

  Curve e = curve_ellipse({2 * p, 1 * p});
  ASSERT_EQ(e.items.size(), 5u);
  EXPECT_EQ(e.items[0].kind, CurveItem::Kind::Move);
  EXPECT_EQ(e.items[0].p[0], (Point{0, 0.5 * p}));
  // End points of the four arcs for a size of 2pt by 1pt. The path starts at the middle of the
  // left edge, passes the top, right and bottom, and closes exactly on its starting point.
  const Point ends[] = {{1 * p, 0}, {2 * p, 0.5 * p}, {1 * p, 1 * p}, {0, 0.5 * p}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(e.items[i + 1].kind, CurveItem::Kind::Cubic);
    EXPECT_EQ(e.items[i + 1].p[2], ends[i]);
  }
  // The first control point lies k · ry above the start, k exactly 0.551784.
  EXPECT_DOUBLE_EQ(e.items[1].p[0].y, 0.5 * p - 0.551784 * 0.5 * p);
  // With a horizontal radius of 1pt the second control point has x = 1pt - 0.551784pt =
  // 0.448216pt, left of the arc's end at the top.
  EXPECT_DOUBLE_EQ(e.items[1].p[1].x, p - 0.551784 * p);

  // A width that is not a number must not reach the points, where it would spread through later
  // arithmetic.
  Curve nan = curve_ellipse({std::nan(""), 2 * p});
  for (const CurveItem& item : nan.items)
    for (const Point& q : item.p) EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y));

  Curve r = curve_rect({0, 0});
  ASSERT_EQ(r.items.size(), 5u);
  // The outline ends with a close item in place of a line back to the start, also for a zero size.
  // Items 2 and 3 therefore hold the far corner and the one below the start.
  EXPECT_EQ(r.items[4].kind, CurveItem::Kind::Close);
  Curve box = curve_rect({3 * p, 2 * p});
  EXPECT_EQ(box.items[2].p[0], (Point{3 * p, 2 * p}));
  EXPECT_EQ(box.items[3].p[0], (Point{0, 2 * p}));
}

}  // namespace
}  // namespace orvel::library
