/*
 * Builds layout elements from hand-made argument lists and compares what comes out, as text, with
 * expected strings. The cases go through construction, which yields an element or an error, or
 * through a set rule, which yields styles; fields() then reads chosen fields of a built element,
 * optionally through a style chain. The expected errors end in a position: 10 for the value of the
 * first argument, 11 for that of the second, 20 where the first argument is left over, and 100
 * where a required one is missing. The tests share no state beyond the element records.
 */
#include <gtest/gtest.h>

#include "elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/columns.h"
#include "orvel-library/layout/dir.h"
#include "orvel-library/layout/place.h"
#include "orvel-library/layout/stack.h"
#include "orvel-library/layout/transform.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::pt;
using orvel::library::testing::ratio;
using orvel::library::testing::str;
// The default text is why so many expected strings hold [A]; pass another letter to tell two
// children apart.
Value place_stack_transform_body(const char* text = "A") { return text_element_content(Str(text)); }
// Angles are stored in radians here, so 90 becomes 90 * pi / 180, about 1.5708.
Value place_stack_transform_deg(double d) { return Value::angle(Angle{d * 3.14159265358979323846 / 180}); }


// The fields as get-or-style reads them, "name=repr" joined by ", ".
std::string fields(const ElementRecord& rec,
                   std::initializer_list<std::pair<const char*, Value>> items,
                   std::initializer_list<const char*> names, const StyleChain& chain = {}) {
  // A failed construction returns its error text instead of a field list, so a broken case shows
  // its reason in the string comparison.
  auto c = construct_elem(rec, make_args(items));
  if (!c) return outcome(c);
  std::string out;
  for (const char* n : names) {
    if (!out.empty()) out += ", ";
    // Reading through the chain lets a field the element was not given come from a set rule or its
    // default.
    out += std::string(n) + "=" + read_field(*c, n, chain);
  }
  return out;
}

}  // namespace

TEST(PlaceElement, ArgumentsDefaultsAndErrors) {
  const ElementRecord& place = element_record<PlaceElem>();
  EXPECT_EQ(fields(place, {{nullptr, place_stack_transform_body()}},
                   {"alignment", "scope", "float", "clearance", "dx", "dy"}),
            "alignment=start, scope=\"column\", float=false, clearance=1.5em, dx=0% + 0pt, "
            "dy=0% + 0pt");
  // The value is positional but the field is printed by name, so the string shows which parameter
  // took it.
  EXPECT_EQ(call(place, {{nullptr, place_stack_transform_body()},
                         {nullptr, alignment_into_value(Alignment::both(
                                       HorizontalAlignment::Right, VerticalAlignment::Bottom))}}),
            "place(alignment: right + bottom, body: [A])");
  // A named argument between two positional ones does not disturb their matching: auto still goes
  // to alignment and the content to body.
  EXPECT_EQ(call(place, {{nullptr, Value::auto_()}, {"float", Value::boolean(true)}, {nullptr, place_stack_transform_body()}}),
            "place(alignment: auto, float: true, body: [A])");
  // A value of the wrong type is described with "found integer", while the string "page" below has
  // the right type but no accepted spelling, so its error has no "found" part.
  EXPECT_EQ(call(place, {{"scope", Value::integer(1)}, {nullptr, place_stack_transform_body()}}),
            "error: expected \"column\" or \"parent\", found integer @10");
  EXPECT_EQ(call(place, {{"scope", str("page")}, {nullptr, place_stack_transform_body()}}),
            "error: expected \"column\" or \"parent\" @10");
  // Alignment is positional only: given by name it stays unread, and the leftover check reports it
  // at the argument's own position, 20.
  EXPECT_EQ(call(place, {{"alignment", align(VerticalAlignment::Top)}, {nullptr, place_stack_transform_body()}}),
            "error: unexpected argument: alignment @20");
  // The first alignment fills the parameter and the second is left for body, which wants content.
  // Hence the complaint is about content, at position 11.
  EXPECT_EQ(call(place, {{nullptr, align(VerticalAlignment::Top)},
                         {nullptr, align(HorizontalAlignment::Left)}, {nullptr, place_stack_transform_body()}}),
            "error: expected content, found alignment @11");
  EXPECT_EQ(fields(place, {{"dx", ratio(0.1)}, {nullptr, place_stack_transform_body()}}, {"dx"}), "dx=10% + 0pt");
  // A repeated named argument is no error; the later value wins.
  EXPECT_EQ(fields(place, {{"float", Value::boolean(true)}, {"float", Value::boolean(false)},
                           {nullptr, place_stack_transform_body()}},
                   {"float"}),
            "float=false");
  // A set rule needs no body, and its result lists just the two fields given, without defaults.
  EXPECT_EQ(set_outcome(place, make_args({{"float", Value::boolean(true)}, {"clearance", pt(1)}})),
            "float=true, clearance=1pt");
  // The element below is built without an alignment, so "top" can come only from the set rule in
  // the chain, ahead of the default "start".
  auto set = set_elem(place, make_args({{nullptr, align(VerticalAlignment::Top)}}));
  ASSERT_TRUE(set);
  EXPECT_EQ(fields(place, {{nullptr, place_stack_transform_body()}}, {"alignment"}, StyleChain(*set)), "alignment=top");
  EXPECT_TRUE(place.has(Capability::Locatable));
  EXPECT_TRUE(place.has(Capability::NotSelectable));
  EXPECT_TRUE(place.has(Capability::Tagged));
}

TEST(StackElement, ChildrenAndSpacing) {
  const ElementRecord& stack = element_record<StackElem>();
  EXPECT_EQ(fields(stack, {{nullptr, place_stack_transform_body()}, {nullptr, place_stack_transform_body("B")}}, {"dir", "spacing"}),
            "dir=ttb, spacing=none");
  // Spacing written between children stays in the children list as an item of its own, in the
  // order given.
  EXPECT_EQ(call(stack, {{"dir", dir_into_value(Dir::Ltr)}, {nullptr, place_stack_transform_body()},
                         {nullptr, Value::fraction(Fr{1})}, {nullptr, place_stack_transform_body("B")}}),
            "stack(dir: ltr, children: ([A], 1fr, [B]))");
  // A ratio among the children keeps its plain form, 10%, unlike the dx of place, which reads back
  // as 10% + 0pt.
  EXPECT_EQ(fields(stack, {{nullptr, ratio(0.1)}, {nullptr, place_stack_transform_body()}}, {"children"}),
            "children=(10%, [A])");
  // None and strings are accepted as children by turning into content: none gives the empty [],
  // "x" gives text.
  EXPECT_EQ(fields(stack, {{nullptr, Value::none()}, {nullptr, str("x")}}, {"children"}),
            "children=([], [x])");
  // Bad children do not stop the cast at the first one. The integer and the float each give an
  // error, and the size is asserted before the second is read.
  auto two = construct_elem(stack, make_args({{nullptr, Value::integer(1)},
                                              {nullptr, Value::float_(2.5)},
                                              {nullptr, place_stack_transform_body()}}));
  ASSERT_FALSE(two);
  ASSERT_EQ(two.error().size(), 2u);
  EXPECT_EQ(two.error()[1].message.str(),
            "expected relative length, fraction, or content, found float");
  EXPECT_EQ(call(stack, {{"spacing", Value::auto_()}, {nullptr, place_stack_transform_body()}}),
            "error: expected relative length, fraction, or none, found auto @10");
  // No children is valid and gives an empty list, and a spacing set to none explicitly is still
  // printed.
  EXPECT_EQ(call(stack, {{"spacing", Value::none()}}), "stack(spacing: none, children: ())");
  // Set outcomes show the debug form, LTR, where a constructed element prints ltr.
  EXPECT_EQ(set_outcome(stack, make_args({{"dir", dir_into_value(Dir::Ltr)}})), "dir=LTR");
  EXPECT_EQ(set_outcome(stack, make_args({{nullptr, place_stack_transform_body()}})), "error: unexpected argument @20");
}

TEST(ColumnsElement, CountFoundByType) {
  const ElementRecord& columns = element_record<ColumnsElem>();
  EXPECT_EQ(fields(columns, {{nullptr, place_stack_transform_body()}}, {"count", "gutter"}), "count=2, gutter=4% + 0pt");
  // The count is found by its type, so it may follow the body.
  EXPECT_EQ(call(columns, {{nullptr, place_stack_transform_body()}, {nullptr, Value::integer(3)}}),
            "columns(count: 3, body: [A])");
  EXPECT_EQ(call(columns, {{nullptr, Value::integer(0)}, {nullptr, place_stack_transform_body()}}),
            "error: number must be positive @10");
  // A float is not taken as a count even when it is whole. It remains for body, whose error then
  // names content.
  EXPECT_EQ(call(columns, {{nullptr, Value::float_(2.0)}, {nullptr, place_stack_transform_body()}}),
            "error: expected content, found float @10");
  EXPECT_EQ(call(columns, {{nullptr, Value::integer(3)}, {"gutter", pt(8)}}),
            "error: missing argument: body @100");
  EXPECT_EQ(call(columns, {{"count", Value::integer(3)}, {nullptr, place_stack_transform_body()}}),
            "error: unexpected argument: count @20");
  EXPECT_EQ(set_outcome(columns, make_args({{nullptr, Value::integer(3)}})), "count=3");
  const ElementRecord& colbreak = element_record<ColbreakElem>();
  EXPECT_EQ(fields(colbreak, {}, {"weak"}), "weak=false");
  EXPECT_EQ(call(colbreak, {{nullptr, place_stack_transform_body()}}), "error: unexpected argument @20");
}

TEST(TransformElements, ScaleFactorAndOrigin) {
  const ElementRecord& scale = element_record<ScaleElem>();
  EXPECT_EQ(call(scale, {{nullptr, ratio(0.5)}, {nullptr, place_stack_transform_body()}}),
            "scale(x: 50%, y: 50%, body: [A])");
  // The positional factor fills both axes, and a named axis overrides its own: x becomes 20% while
  // y keeps 50%.
  EXPECT_EQ(call(scale, {{nullptr, ratio(0.5)}, {"x", ratio(0.2)}, {nullptr, place_stack_transform_body()}}),
            "scale(x: 20%, y: 50%, body: [A])");
  EXPECT_EQ(fields(scale, {{"x", ratio(0.2)}, {nullptr, place_stack_transform_body()}}, {"y"}), "y=100%");
  // A length works as the factor too, and the output follows field order although the body came
  // first.
  EXPECT_EQ(call(scale, {{nullptr, place_stack_transform_body()}, {nullptr, pt(20)}}),
            "scale(x: 20pt, y: 20pt, body: [A])");
  // A value with both a length and a ratio part is refused: an axis takes one or the other.
  EXPECT_EQ(call(scale, {{"x", Value::relative(Rel{Length::pt(1), Ratio{0.5}})}, {nullptr, place_stack_transform_body()}}),
            "error: expected ratio, length, or auto, found relative length @10");
  EXPECT_EQ(call(scale, {{"factor", ratio(0.5)}, {nullptr, place_stack_transform_body()}}),
            "error: unexpected argument: factor @20");
  // The factor is split into x and y while arguments are read, so no field of that name exists to
  // be looked up.
  EXPECT_FALSE(scale.field_id("factor"));
  EXPECT_EQ(set_outcome(scale, make_args({{nullptr, ratio(0.5)}})), "x=Custom(Ratio(50%)), y=Custom(Ratio(50%))");

  // Origins fold by axis. The element gives only bottom and the set rule only left, so both
  // survive as left + bottom; an axis given nowhere takes its default, center or horizon.
  auto origin_left = set_elem(scale, make_args({{"origin", align(HorizontalAlignment::Left)}}));
  ASSERT_TRUE(origin_left);
  EXPECT_EQ(fields(scale, {{"origin", align(VerticalAlignment::Bottom)}, {nullptr, place_stack_transform_body()}},
                   {"origin"}, StyleChain(*origin_left)),
            "origin=left + bottom");
  EXPECT_EQ(fields(scale, {{nullptr, place_stack_transform_body()}}, {"origin"}), "origin=center + horizon");
  EXPECT_EQ(fields(scale, {{"origin", align(HorizontalAlignment::Left)}, {nullptr, place_stack_transform_body()}},
                   {"origin"}),
            "origin=left + horizon");
}

TEST(TransformElements, RotateSkewMove) {
  const ElementRecord& rotate = element_record<RotateElem>();
  // Just the first 14 characters, "rotate(angle: ", are compared, so the printed form of the angle
  // is not pinned. The angle comes after the body and is still found.
  EXPECT_EQ(call(rotate, {{nullptr, place_stack_transform_body()}, {nullptr, place_stack_transform_deg(90)}}).substr(0, 14), "rotate(angle: ");
  EXPECT_EQ(call(rotate, {{"angle", place_stack_transform_deg(45)}, {nullptr, place_stack_transform_body()}}),
            "error: unexpected argument: angle @20");
  EXPECT_EQ(call(rotate, {{nullptr, place_stack_transform_deg(45)}}), "error: missing argument: body @100");
  EXPECT_EQ(fields(rotate, {{nullptr, place_stack_transform_body()}}, {"angle"}), "angle=0deg");
  EXPECT_EQ(set_outcome(rotate, make_args({{nullptr, place_stack_transform_deg(0)}})), "angle=0.0deg");
  // Only dx is given; dy keeps its zero default.
  EXPECT_EQ(fields(element_record<MoveElem>(), {{"dx", ratio(0.1)}, {nullptr, place_stack_transform_body()}}, {"dx", "dy"}),
            "dx=10% + 0pt, dy=0% + 0pt");
  EXPECT_EQ(call(element_record<SkewElem>(), {{"ax", pt(1)}, {nullptr, place_stack_transform_body()}}),
            "error: expected angle, found length @10");
}
