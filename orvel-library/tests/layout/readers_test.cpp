/*
 * Checks the helpers that pull geometry values out of an argument list, either by name or, for a
 * body, by kind. Each reader removes what it matches from the list, so some cases also count what
 * is left, and taken() turns a result into text that tells a value, an error and an absent
 * argument apart.
 */
#include "orvel-library/layout/readers.h"

#include <gtest/gtest.h>

#include "elem_call.h"
#include "orvel-library/foundations/content.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::pt;

}  // namespace

TEST(GeometryReaders, EveryOccurrenceIsTakenAndTheLastWins) {
  // Both insets are removed and the last, 2pt, wins; the positional 9pt is not matched and remains
  // as the one item left.
  Args twice = make_args({{"inset", pt(1)}, {nullptr, pt(9)}, {"inset", pt(2)}});
  EXPECT_EQ(taken(take_named_sides_rel(twice, "inset")), "Sides::splat(Some(2pt))");
  EXPECT_EQ(twice.items.size(), 1u);

  // The good second value does not rescue the bad first one, since every occurrence is cast.
  Args bad_first = make_args({{"inset", Value::str(Str("a"))}, {"inset", pt(2)}});
  EXPECT_EQ(taken(take_named_sides_rel(bad_first, "inset")),
            "error: expected relative length or dictionary, found string @10");

  Args width = make_args({{"width", Value::fraction(Fr{1})}});
  EXPECT_EQ(taken(take_named_auto_rel_length(width, "width")),
            "error: expected relative length or auto, found fraction @10");
  // The same fraction that the auto-or-length reader refused above is valid as a sizing.
  Args sizing = make_args({{"width", Value::fraction(Fr{1})}});
  EXPECT_EQ(taken(take_named_sizing(sizing, "width")), "Fr(1fr)");
  Args fill = make_args({{"fill", Value::none()}});
  EXPECT_EQ(taken(take_named_fill(fill)), "None");
  Args bad_fill = make_args({{"fill", Value::auto_()}});
  EXPECT_EQ(taken(take_named_fill(bad_fill)),
            "error: expected color, gradient, tiling, or none, found auto @10");
  Args spacing = make_args({{"above", Value::auto_()}});
  EXPECT_EQ(taken(take_named_smart_spacing(spacing, "above")), "Auto");
  Args radius = make_args({{"radius", pt(3)}});
  EXPECT_EQ(taken(take_named_corners_rel(radius)), "Corners::splat(Some(3pt))");
  // An unnamed length does not stand in for a missing named one.
  Args absent = make_args({{nullptr, pt(1)}});
  EXPECT_EQ(taken(take_named_sides_rel(absent, "outset")), "absent");
}

TEST(GeometryReaders, PositionalBodyIsFoundByKind) {
  // The search passes over the integer and the named length, takes the string as content and
  // leaves those two in place.
  Args mixed = make_args({{nullptr, Value::integer(5)}, {"x", pt(1)}, {nullptr, Value::str(Str("t"))}});
  auto body = find_positional_body(mixed);
  ASSERT_TRUE(body && *body && **body);
  EXPECT_EQ(repr_string((**body)->v), "[t]");
  EXPECT_EQ(mixed.items.size(), 2u);

  Args none = make_args({{nullptr, Value::none()}});
  auto no_body = find_positional_body(none);
  // None counts as a body that was found but is empty: the optional is filled and the pointer
  // inside it is null. With no match, below, the optional itself is empty.
  ASSERT_TRUE(no_body && *no_body);
  EXPECT_FALSE(**no_body);

  Args nothing = make_args({{nullptr, pt(1)}});
  auto absent = find_positional_body(nothing);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
}
