/*
 * Checks how point arrays and named arguments are read, and how the line element combines its own
 * fields with styles. The helpers construct elements or make style lists through the element's
 * record, and the tests then read a field from an element and a style chain together. For the end
 * point an own value, even none, hides the styled one, while an own stroke is folded with the
 * styled one. Some fields are reached by number, which ties these tests to the order of the
 * record's fields.
 */
#include <gtest/gtest.h>

#include <string>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/visualize/arg_readers.h"
#include "orvel-library/visualize/line.h"
#include "../foundations/value_makers.h"

namespace orvel::library {
namespace {

using testing::make_args;

using orvel::library::testing::pt;
using orvel::library::testing::array;
// Opaque red, the last component being the alpha. It prints as rgb("#ff0000"), with no alpha
// digits.
Value line_red() {
  Color c;
  c.process = {ColorSpace::Rgb, {1, 0, 0, 1}};
  return Value::color(c);
}

const ElementRecord& line_line() { return element_record<LineElem>(); }

std::string line_error_of(const SourceResult<Value>& r) {
  return r ? "ok" : r.error()[0].message.str();
}

// The result is dereferenced without a check, so the arguments must be ones the set rule accepts.
// The same holds for the constructor call in line_build.
Styles set_line(std::initializer_list<std::pair<const char*, Value>> items) {
  EngineContext engine;
  Args args = make_args(items);
  return *line_line().set(engine, args);
}

Value line_build(std::initializer_list<std::pair<const char*, Value>> items) {
  EngineContext engine;
  Args args = make_args(items);
  return *line_line().construct(engine, args);
}

// An unchecked cast: v has to hold content built by the line's record.
const LineElem& line_elem(const Value& v) {
  return static_cast<const LineElem&>(*v.as_content().header);
}

TEST(AxesFromArray, CountFirstThenItems) {
  // The middle item is an integer and would fail as well, but the count is checked before any item
  // is cast, so the count is what gets reported.
  auto three = axes_from_array(array({pt(1), Value::integer(2), pt(3)}));
  ASSERT_FALSE(three);
  EXPECT_EQ(three.error()[0].str(), "array must contain exactly two items");
  EXPECT_EQ(three.error()[1].str(),
            "the first item determines the value for the X axis and the second item the value "
            "for the Y axis");
  // A relative length has a length part and a ratio part. Each item fills one and leaves the other
  // at zero: 1pt becomes 0% + 1pt, and 0.5 becomes 50% + 0pt.
  auto rel = axes_from_array(array({pt(1), Value::ratio({0.5})}));
  ASSERT_TRUE(rel);
  EXPECT_EQ(rel->x.len.abs, Length::pt(1).abs);
  EXPECT_EQ(rel->x.ratio.v, 0);
  EXPECT_EQ(rel->y.ratio.v, 0.5);
  EXPECT_EQ(rel->y.len.abs, 0);
  // The same array is refused where plain lengths are wanted: the first item passes and the ratio
  // is named in the error.
  auto lengths = length_axes_from_array(array({pt(1), Value::ratio({0.5})}));
  ASSERT_FALSE(lengths);
  EXPECT_EQ(lengths.error()[0].str(), "expected length, found ratio");
}

TEST(NamedReaders, LastWinsFirstFailureEnds) {
  Args twice = make_args({{"width", pt(1)}, {"width", pt(2)}});
  auto w = take_named_auto_length(twice, "width");
  ASSERT_TRUE(w);
  EXPECT_EQ((*w)->custom->abs, Length::pt(2).abs);
  // Both entries are removed, not just the one that won, so the overridden width is not left
  // behind in the list.
  EXPECT_TRUE(twice.items.empty());
  Args bad_first = make_args({{"width", Value::str(Str("x"))}, {"width", pt(2)}});
  auto failed = take_named_auto_length(bad_first, "width");
  ASSERT_FALSE(failed);
  // Span 10 belongs to the first argument, so reading ended at the bad entry although the second
  // one is valid.
  EXPECT_EQ(failed.error()[0].span, 10u);
  Args alt = make_args({{"alt", Value::integer(5)}});
  auto a = take_named_optional_str(alt, "alt");
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error()[0].message.str(), "expected string or none, found integer");
  Args none_alt = make_args({{"alt", Value::none()}});
  // Two layers: value() needs the argument to have been passed, and the optional inside it is
  // empty because none was given.
  EXPECT_FALSE(take_named_optional_str(none_alt, "alt")->value().has_value());
}

TEST(Line, ConstructsInFieldOrderAndRefusesBadPoints) {
  EngineContext engine;
  Args start_none = make_args({{"start", Value::none()}});
  EXPECT_EQ(line_error_of(line_line().construct(engine, start_none)), "expected array, found none");
  // The stroke here is an integer, but start is read before it, so the failure of the point array
  // is the one returned.
  Args three = make_args({{"start", array({pt(1), pt(2), pt(3)})}, {"stroke", Value::integer(1)}});
  EXPECT_EQ(line_error_of(line_line().construct(engine, three)), "array must contain exactly two items");
  Args end_none = make_args({{"end", Value::none()}});
  auto built = line_line().construct(engine, end_none);
  ASSERT_TRUE(built);
  // An end of none is accepted where a start of none was not. The field counts as set, and the
  // point inside it is empty.
  ASSERT_TRUE(line_elem(*built).end);
  EXPECT_FALSE(line_elem(*built).end->v);
  Args bad_end = make_args({{"end", pt(1)}});
  EXPECT_EQ(line_error_of(line_line().construct(engine, bad_end)), "expected array or none, found length");
}

TEST(Line, OwnNoneEndBeatsAStyledEnd) {
  Styles styles = set_line({{"end", array({pt(5), pt(5)})}});
  StyleChain chain(styles);
  Value own_none = line_build({{"end", Value::none()}});
  // The element is asked first and the chain just when the field is unset. An own none is set, so
  // the styled (5pt, 5pt) stays hidden.
  auto end = field_get_or_style<&LineElem::end>(line_elem(own_none), chain);
  ASSERT_TRUE(end);
  EXPECT_FALSE(end->v);
  Value only_length = line_build({{"length", pt(10)}});
  auto styled = field_get_or_style<&LineElem::end>(line_elem(only_length), chain);
  ASSERT_TRUE(styled && styled->v);
  EXPECT_EQ(styled->v->x.len.abs, Length::pt(5).abs);
}

TEST(Line, OwnStrokeFoldsOverTheStyledOne) {
  Styles styles = set_line({{"stroke", line_red()}});
  StyleChain chain(styles);
  Value thick = line_build({{"stroke", pt(2)}});
  // The stroke is merged part by part: the element gives the thickness of 2pt and leaves the paint
  // open, so the red comes from the style.
  auto s = field_get_or_style<&LineElem::stroke>(line_elem(thick), chain);
  ASSERT_TRUE(s);
  EXPECT_EQ(stroke_repr(*s), "2pt + rgb(\"#ff0000\")");
  EXPECT_EQ(stroke_repr(line_stroke_in(chain)), "rgb(\"#ff0000\")");

  // Materializing stores the folded styles, never touching an own stroke.
  Value plain = line_build({});
  const FieldRecord& stroke = line_line().fields[4];
  stroke.materialize(plain, chain);
  EXPECT_EQ(repr_string(*stroke.get(*plain.as_content().header)), "rgb(\"#ff0000\")");
  // What stays stored is 2pt without the red, so the folded stroke of such an element still has to
  // be read through the chain, as above.
  stroke.materialize(thick, chain);
  EXPECT_EQ(repr_string(*stroke.get(*thick.as_content().header)), "2pt");

  // Labels do not take part in equality.
  Value a = line_build({{"stroke", pt(2)}});
  Value b = line_build({{"stroke", pt(2)}});
  // b must own its content before the label is written, which is what make_content_unique
  // provides.
  make_content_unique(b)->label = 7;
  EXPECT_TRUE(value_equal(a, b));
}

TEST(Line, FieldDefaults) {
  EXPECT_EQ(repr_string(*line_line().fields[2].default_value()), "0% + 30pt");
  EXPECT_EQ(repr_string(*line_line().fields[4].default_value()), "1pt + black");
  // Field 1 is the end point. It does have a default, and that default is a none value.
  EXPECT_EQ(line_line().fields[1].default_value()->kind(), ValueKind::None);
}

}  // namespace
}  // namespace orvel::library
