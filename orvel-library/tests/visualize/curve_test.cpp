/*
 * Builds curve elements through their element records and checks casting, errors, sharing, style
 * resolution and scope. Most cases turn the result into one line of text with outcome or
 * read_field, where an error shows its span after "@" and a hint after "|". Components are
 * constructed first and then passed to CurveElem, which checks and stores them. As the expected
 * spans show, item i of an argument list has its value at 10 + i and the whole argument at 20 + i,
 * and the call itself is at 100.
 */
#include <gtest/gtest.h>

#include <string>

#include "../layout/elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/visualize/curve.h"
#include "../foundations/value_makers.h"

namespace orvel::library {
namespace {

using testing::construct_elem;
using testing::make_args;
using testing::outcome;
using testing::read_field;
using testing::set_elem;

using orvel::library::testing::pt;
using orvel::library::testing::array;
// Both axes are absolute lengths, yet they print as "0% + 1pt" once cast, because a curve point
// stores relative lengths.
Value point(double x, double y) { return array({pt(x), pt(y)}); }
Value blue() {
  Color c;
  c.process = {ColorSpace::Rgb, {0, 0, 1, 1}};
  return Value::color(c);
}

// A multi-line representation on one line.
std::string curve_one_line(std::string s) {
  // Joins the lines of one nesting level, indented by two spaces, and drops the trailing comma
  // before the closing bracket. No replacement contains its own pattern, so the inner loop ends.
  for (auto [from, to] : {std::pair<std::string, std::string>{"(\n  ", "("}, {",\n  ", ", "},
                          {",\n)", ")"}}) {
    for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
  }
  return s;
}

template <class E>
std::string curve_call(std::initializer_list<std::pair<const char*, Value>> items) {
  return outcome(construct_elem(element_record<E>(), make_args(items)));
}
// For building inputs that should succeed. A gtest ASSERT cannot be used in a function that
// returns a value, so a failure is recorded with EXPECT and none is returned in its place.
template <class E>
Value curve_make(std::initializer_list<std::pair<const char*, Value>> items) {
  auto v = construct_elem(element_record<E>(), make_args(items));
  EXPECT_TRUE(v) << outcome(v);
  return v ? *v : Value::none();
}

TEST(CurveComponents, ConstructorsCastTheirPoints) {
  // Positional arguments fill the fields in order, so the message names the first field left
  // empty: auto and one point give CurveCubic its two controls and leave end missing. A ratio or
  // length alone is filled up with a zero for the other part. CurveCubic accepts auto for its
  // first control but not for its second.
  const std::pair<std::string, std::string> cases[] = {
      {curve_call<CurveLine>({{nullptr, array({pt(1), pt(2), pt(3)})}}),
       "error: array must contain exactly two items @10 | the first item determines the value "
       "for the X axis and the second item the value for the Y axis"},
      {curve_call<CurveLine>({{nullptr, array({Value::integer(1), pt(2)})}}),
       "error: expected relative length, found integer @10"},
      {curve_call<CurveLine>({{nullptr, pt(1)}}), "error: expected array, found length @10"},
      {curve_call<CurveLine>({{nullptr, array({Value::ratio({0.5}), Value::length({0, 1})})}}),
       "line(end: (50% + 0pt, 0% + 1em))"},
      {curve_call<CurveLine>({{nullptr, point(1, 2)}, {nullptr, point(3, 4)}}),
       "error: unexpected argument @21"},
      {curve_call<CurveLine>({{nullptr, point(1, 2)}, {"relative", Value::integer(1)}}),
       "error: expected boolean, found integer @11"},
      {curve_call<CurveQuad>({{nullptr, pt(1)}, {nullptr, point(1, 2)}}),
       "error: expected array, none, or auto, found length @10"},
      {curve_call<CurveQuad>({}), "error: missing argument: control @100"},
      {curve_call<CurveQuad>({{nullptr, Value::none()}, {nullptr, point(1, 2)}}),
       "quad(control: none, end: (0% + 1pt, 0% + 2pt))"},
      {curve_call<CurveCubic>({{nullptr, pt(1)}, {nullptr, point(1, 2)}, {nullptr, point(1, 2)}}),
       "error: expected array, auto, or none, found length @10"},
      {curve_call<CurveCubic>({{nullptr, Value::none()}, {nullptr, Value::auto_()}, {nullptr, point(1, 2)}}),
       "error: expected array or none, found auto @11"},
      {curve_call<CurveCubic>({{nullptr, Value::auto_()}, {nullptr, point(1, 2)}}),
       "error: missing argument: end @100"},
      {curve_call<CurveCubic>({{nullptr, Value::auto_()}}), "error: missing argument: control-end @100"},
      {curve_call<CurveClose>({{"mode", Value::str(Str("x"))}}),
       "error: expected \"smooth\" or \"straight\" @10"},
      {curve_call<CurveClose>({{"mode", Value::integer(1)}}),
       "error: expected \"smooth\" or \"straight\", found integer @10"},
      {curve_call<CurveClose>({{"mode", Value::str(Str("straight"))}}), "close(mode: \"straight\")"},
  };
  for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

TEST(Curve, CollectsEveryBadComponent) {
  EXPECT_EQ(curve_call<CurveElem>({}), "curve(components: ())");
  Value line = curve_make<CurveLine>({{nullptr, point(1, 1)}});
  auto mixed = construct_elem(element_record<CurveElem>(),
                              make_args({{nullptr, line},
                                         {nullptr, Value::str(Str("s"))},
                                         {nullptr, Value::integer(1)}}));
  ASSERT_FALSE(mixed);
  // The good line adds no error, and the two bad items are both reported, in order, at 11 and 12.
  // Their messages differ because a string can become content that is merely not a curve element,
  // while an integer cannot become content at all.
  ASSERT_EQ(mixed.error().size(), 2u);
  EXPECT_EQ(mixed.error()[0].message.str(), "expecting a curve element");
  EXPECT_EQ(mixed.error()[0].span, 11u);
  EXPECT_EQ(mixed.error()[1].message.str(), "expected content, found integer");
  EXPECT_EQ(mixed.error()[1].span, 12u);
  // None also passes as content, so it gets the curve element message and not a type error.
  EXPECT_EQ(curve_call<CurveElem>({{nullptr, Value::none()}}), "error: expecting a curve element @10");
  // A bad named argument ends the call before the components are looked at.
  EXPECT_EQ(curve_call<CurveElem>({{"fill-rule", Value::str(Str("evenodd"))},
                             {nullptr, Value::integer(1)}}),
            "error: expected \"non-zero\" or \"even-odd\" @10");
}

TEST(Curve, ComponentsAreSharedAndCompareEqual) {
  Value line = curve_make<CurveLine>({{nullptr, point(1, 1)}});
  Value c = curve_make<CurveElem>({{nullptr, line}, {nullptr, line}});
  // The downcast holds because c was built from CurveElem's own record.
  const auto& curve = static_cast<const CurveElem&>(*c.as_content().header);
  ASSERT_EQ(curve.components.size(), 2u);
  EXPECT_EQ(curve.components[0].kind, CurveComponent::Kind::Line);
  EXPECT_TRUE(FieldType<CurveComponent>::eq(curve.components[0], curve.components[1]));
  // Equal header pointers show that the component refers to the same content as the argument and
  // did not copy it.
  EXPECT_EQ(curve.components[0].content.v.as_content().header, line.as_content().header);
  EXPECT_EQ(curve_one_line(read_field(c, "components")), "(line(end: (0% + 1pt, 0% + 1pt)), line(end: (0% + 1pt, 0% + 1pt)))");
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(FieldType<CurveComponent>::debug(curve.components[0]).rfind("Line(CurveLine {", 0), 0u);
  Value close = curve_make<CurveClose>({});
  Value other = curve_make<CurveElem>({{nullptr, close}});
  EXPECT_FALSE(value_equal(c, other));
}

TEST(Curve, SettingsResolveAgainstTheChain) {
  Value close = curve_make<CurveClose>({});
  Value line = curve_make<CurveLine>({{nullptr, point(1, 1)}});
  Value fixed = curve_make<CurveLine>({{nullptr, point(1, 1)}, {"relative", Value::boolean(false)}});
  EXPECT_EQ(read_field(close, "mode"), "\"smooth\"");
  EXPECT_EQ(read_field(line, "relative"), "false");
  Value bare = curve_make<CurveElem>({});
  EXPECT_EQ(read_field(bare, "fill"), "none");
  EXPECT_EQ(read_field(bare, "fill-rule"), "\"non-zero\"");
  EXPECT_EQ(read_field(bare, "stroke"), "auto");
  // The value read above is a default and is not stored on the element, which is what lets a set
  // rule take effect later.
  EXPECT_EQ(testing::own_field(line, "relative"), "unset");

  auto relative = set_elem(element_record<CurveLine>(), make_args({{"relative", Value::boolean(true)}}));
  ASSERT_TRUE(relative);
  StyleChain chain(*relative);
  auto component = [](const Value& v) { return *cast_curve_component(v); };
  // The three cases give the order of precedence: a line with no setting takes true from the
  // chain, an explicit false on the element wins over it, and a close component, which has no such
  // setting, gives false.
  EXPECT_TRUE(curve_component_relative(component(line), chain));
  EXPECT_FALSE(curve_component_relative(component(fixed), chain));
  EXPECT_FALSE(curve_component_relative(component(close), chain));

  auto stroke = set_elem(element_record<CurveElem>(), make_args({{"stroke", blue()}}));
  ASSERT_TRUE(stroke);
  StyleChain blue_chain(*stroke);
  // Strokes fold: the element supplies the 3pt thickness and the chain still supplies the blue
  // paint. None and auto, tested next, replace the chain's stroke entirely.
  EXPECT_EQ(read_field(curve_make<CurveElem>({{"stroke", pt(3)}}), "stroke", blue_chain),
            "3pt + rgb(\"#0000ff\")");
  EXPECT_EQ(read_field(curve_make<CurveElem>({{"stroke", Value::none()}}), "stroke", blue_chain), "none");
  EXPECT_EQ(read_field(curve_make<CurveElem>({{"stroke", Value::auto_()}}), "stroke", blue_chain), "auto");
  // Only the settable fields take a set rule.
  EXPECT_EQ(testing::set_outcome(element_record<CurveCubic>(), make_args({{"end", point(1, 1)}})),
            "error: unexpected argument: end @20");
  EXPECT_EQ(testing::set_outcome(element_record<CurveClose>(), make_args({{"mode", Value::str(Str("straight"))}})),
            "mode=Straight");
}

TEST(Curve, ScopeHoldsTheFiveComponents) {
  const Scope* scope = element_record<CurveElem>().scope();
  ASSERT_TRUE(scope);
  const char* names[] = {"move", "line", "quad", "cubic", "close"};
  // Must stay ahead of the loop, which indexes the five names by a running counter and would read
  // past them if the scope held more. The loop also fixes the order of the bindings.
  ASSERT_EQ(scope->bindings.size(), 5u);
  size_t i = 0;
  for (const auto& b : scope->bindings) EXPECT_EQ(b.key.view(), names[i++]);
}

}  // namespace
}  // namespace orvel::library
