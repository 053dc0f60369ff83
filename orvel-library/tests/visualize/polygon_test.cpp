/*
 * Tests polygons built from a list of vertices and those made by the regular function, which works
 * out its vertices from a count and a size. Results are checked on the element's fields or as
 * text: outcome and run give a value or an error as one string, and read_field reads a field by
 * name, through a style chain if one is passed. The last test stacks set rules to show how partial
 * strokes are folded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../layout/elem_call.h"
#include "orvel-library/visualize/polygon.h"
#include "../foundations/value_makers.h"

namespace orvel::library {
namespace {

using testing::construct_elem;
using testing::make_args;
using testing::outcome;
using testing::read_field;
using testing::run;
using testing::scope_function;

using orvel::library::testing::pt;
using orvel::library::testing::array;
Value polygon_red() {
  Color c;
  c.process = {ColorSpace::Rgb, {1, 0, 0, 1}};
  return Value::color(c);
}

const ElementRecord& polygon() { return element_record<PolygonElem>(); }
// regular is not a global function: it is found by name in the scope of the polygon element.
const FunctionRecord& regular() { return scope_function(polygon().scope(), "regular"); }

const PolygonElem& polygon_elem(const Value& v) {
  return static_cast<const PolygonElem&>(*v.as_content().header);
}

// Each vertex as "(x, y)" in em, to three decimals.
std::string vertices_em(const Value& v) {
  std::string out;
  char buf[64];
  for (const Axes<Rel>& p : polygon_elem(v).vertices) {
    // Points and ratios are left out, so a polygon sized in points prints as zeros. Adding 0.0
    // turns a negative zero into a positive one, which would otherwise print as -0.000.
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f)", p.x.len.em + 0.0, p.y.len.em + 0.0);
    out += out.empty() ? buf : std::string(" ") + buf;
  }
  return out;
}

SourceResult<Value> call_regular(std::initializer_list<std::pair<const char*, Value>> items) {
  return testing::call_native(regular(), make_args(items));
}

TEST(PolygonRegular, VerticesOfTheCircumcircle) {
  // With no arguments the result has three corners on a circle 1em across: the side is 0.5 *
  // sqrt(3) = 0.866 and the height 0.75. The shape is shifted so that its smallest x and y are
  // zero, and the first vertex is repeated at the end.
  auto tri = call_regular({});
  ASSERT_TRUE(tri);
  EXPECT_EQ(vertices_em(*tri), "(0.866, 0.750) (0.000, 0.750) (0.433, 0.000) (0.866, 0.750)");
  // The diagonal is the 1em diameter, so the side is 1 / sqrt(2) = 0.707.
  auto sq = call_regular({{"vertices", Value::integer(4)}});
  ASSERT_TRUE(sq);
  EXPECT_EQ(vertices_em(*sq),
            "(0.707, 0.707) (0.000, 0.707) (0.000, 0.000) (0.707, 0.000) (0.707, 0.707)");
  // A count of n gives n + 1 vertices because of the repeated one, so zero still leaves a single
  // point at the origin.
  auto none = call_regular({{"vertices", Value::integer(0)}});
  ASSERT_TRUE(none);
  EXPECT_EQ(vertices_em(*none), "(0.000, 0.000)");
  EXPECT_EQ(polygon_elem(*none).vertices[0].x.len.abs, 0);
  EXPECT_EQ(read_field(*tri, "fill-rule"), "\"non-zero\"");
  // Options that were not passed stay unset on the element. The "non-zero" read above is the
  // field's default and not a stored value.
  EXPECT_FALSE(polygon_elem(*tri).fill || polygon_elem(*tri).stroke || polygon_elem(*tri).fill_rule);
  auto filled = call_regular({{"fill", polygon_red()}, {"size", pt(10)}});
  ASSERT_TRUE(filled);
  EXPECT_TRUE(polygon_elem(*filled).fill);
  // The triangle again at 10pt across, so the first x is 10 * 0.866 = 8.66pt. The tolerance allows
  // for rounding.
  EXPECT_NEAR(polygon_elem(*filled).vertices[0].x.len.abs, Length::pt(10 * std::sqrt(3) / 2).abs, 1e-9);
}

TEST(PolygonRegular, RefusesBadCounts) {
  EXPECT_EQ(run(regular(), {{"vertices", Value::integer(-1)}}),
            "error: number must be at least zero @10");
  // The largest accepted count is 2^20 = 1048576, which gives 1048577 vertices with the repeated
  // one. One more in the count is refused.
  auto largest = call_regular({{"vertices", Value::integer(int64_t{1} << 20)}});
  ASSERT_TRUE(largest);
  EXPECT_EQ(polygon_elem(*largest).vertices.size(), (size_t{1} << 20) + 1);
  EXPECT_EQ(run(regular(), {{"vertices", Value::integer((int64_t{1} << 20) + 1)}}),
            "error: vertex count is too large @10");
  EXPECT_EQ(run(regular(), {{"size", Value::ratio({0.5})}}),
            "error: expected length, found ratio @10");
  // The element has a fill rule, but regular takes no such argument. A bad value was reported at
  // 10, while an argument that does not belong is reported at 20, so the two kinds of error use
  // different spans of the same argument.
  EXPECT_EQ(run(regular(), {{"fill-rule", Value::str(Str("even-odd"))}}),
            "error: unexpected argument: fill-rule @20");
}

TEST(PolygonRegular, MixedSizeTakesTheNewerOffsets) {
  // The size is 2pt + 1em. In the pure em triangle the last vertex has x = 0.866, but with both
  // parts present it lands on zero in points and in em.
  auto mixed = call_regular({{"size", Value::length({Length::pt(2).abs, 1})}});
  ASSERT_TRUE(mixed);
  const auto& last = polygon_elem(*mixed).vertices.back();
  EXPECT_EQ(last.x.len.abs, 0);
  EXPECT_EQ(last.x.len.em, 0);
  EXPECT_EQ(last.y.len.em, 0);
}

TEST(Polygon, ConstructsAndCollectsVertexErrors) {
  EXPECT_EQ(outcome(construct_elem(polygon(), make_args({}))), "polygon(vertices: ())");
  // Both bad vertices are reported in one go. The second error carries span 11, that of the second
  // argument.
  auto two_bad = construct_elem(polygon(), make_args({{nullptr, pt(1)}, {nullptr, Value::integer(2)}}));
  ASSERT_FALSE(two_bad);
  ASSERT_EQ(two_bad.error().size(), 2u);
  EXPECT_EQ(two_bad.error()[0].message.str(), "expected array, found length");
  EXPECT_EQ(two_bad.error()[1].span, 11u);
  EXPECT_EQ(outcome(construct_elem(polygon(), make_args({{"fill-rule", Value::str(Str("evenodd"))}}))),
            "error: expected \"non-zero\" or \"even-odd\" @10");
  auto even = construct_elem(polygon(), make_args({{"fill-rule", Value::str(Str("even-odd"))},
                                                   {nullptr, array({pt(1), pt(2)})}}));
  ASSERT_TRUE(even);
  EXPECT_EQ(read_field(*even, "fill-rule"), "\"even-odd\"");
  // The point's plain lengths have become relative ones with a ratio of 0%. The comma before the
  // last bracket marks an array of one item.
  EXPECT_EQ(read_field(*even, "vertices"), "((0% + 1pt, 0% + 2pt),)");
  // The debug text separates unset fields, shown as None, from set ones, shown as Some, and leaves
  // out the zero ratios of the point.
  EXPECT_EQ(polygon().debug(*even->as_content().header),
            "PolygonElem { fill: None, fill_rule: Some(EvenOdd), stroke: None, vertices: "
            "[Axes(1pt, 2pt)] }");
}

TEST(Polygon, StrokeFoldsInnermostFirst) {
  auto styles = testing::set_elem(polygon(), make_args({{"stroke", polygon_red()}}));
  ASSERT_TRUE(styles);
  StyleChain chain(*styles);
  // An own auto is final: the red from the set rule is not folded into it.
  auto own_auto = construct_elem(polygon(), make_args({{"stroke", Value::auto_()}}));
  EXPECT_EQ(read_field(*own_auto, "stroke", chain), "auto");
  auto thick = testing::set_elem(polygon(), make_args({{"stroke", pt(2)}}));
  StyleChain outer(*thick);
  // Now the element gives the paint and the style the thickness, and the two complete each other.
  auto red_own = construct_elem(polygon(), make_args({{"stroke", polygon_red()}}));
  EXPECT_EQ(read_field(*red_own, "stroke", outer), "2pt + rgb(\"#ff0000\")");
  // A stroke set further in passes over the auto and none between it and
  // the 2pt.
  auto none = testing::set_elem(polygon(), make_args({{"stroke", Value::none()}}));
  StyleChain middle = outer.chain(*none);
  StyleChain inner = middle.chain(*styles);
  auto bare = construct_elem(polygon(), make_args({}));
  EXPECT_EQ(read_field(*bare, "stroke", inner), "2pt + rgb(\"#ff0000\")");
  // Seen from middle, the none is the innermost entry and so is itself the answer; the 2pt behind
  // it plays no part.
  EXPECT_EQ(read_field(*bare, "stroke", middle), "none");
  EXPECT_EQ(FieldType<ShapeStroke>::debug(ShapeStroke::auto_()), "Auto");
}

}  // namespace
}  // namespace orvel::library
