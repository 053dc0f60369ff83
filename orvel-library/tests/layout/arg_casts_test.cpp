/*
 * Checks argument casts shared by layout elements. Small lambdas build an argument list, take one
 * parameter from it and print the outcome, so values, absence and errors compare as text. The test
 * arguments carry numbered spans, with the first value at 10 and the second at 11, which shows
 * which argument an error refers to.
 */
#include "orvel-library/layout/arg_casts.h"

#include <gtest/gtest.h>

#include "elem_call.h"

using namespace orvel::library;
using namespace orvel::library::testing;

TEST(SharedCasts, PositiveIntegers) {
  auto columns = [](std::initializer_list<std::pair<const char*, Value>> items) {
    Args args = make_args(items);
    return taken(take_named_positive_int(args, "columns"));
  };
  EXPECT_EQ(columns({{"columns", Value::integer(2)}}), "2");
  // Zero has the right type and fails on range, while 2.0 below fails on type although it is a
  // whole number.
  EXPECT_EQ(columns({{"columns", Value::integer(0)}}), "error: number must be positive @10");
  EXPECT_EQ(columns({{"columns", Value::float_(2.0)}}), "error: expected integer, found float @10");
  // A repeated name has its later value checked as well, so the 0 at span 11 fails despite the
  // valid 3 before it.
  EXPECT_EQ(columns({{"columns", Value::integer(3)}, {"columns", Value::integer(0)}}),
            "error: number must be positive @11");
  // A positional value is not the named parameter.
  Args both = make_args({{nullptr, Value::integer(4)}, {"columns", Value::integer(3)}});
  EXPECT_EQ(taken(take_named_positive_int(both, "columns")), "3");
  // Taking the named parameter removes its item and leaves the positional 4 for other takers.
  EXPECT_EQ(both.items.size(), 1u);
  Args none = make_args({});
  // A parameter that was not given is reported as absent and not as an error.
  EXPECT_EQ(taken(take_named_positive_int(none, "columns")), "absent");
}

TEST(SharedCasts, AutoFill) {
  auto fill = [](Value v) {
    Args args = make_args({{"fill", std::move(v)}});
    return taken(take_named_auto_fill(args));
  };
  EXPECT_EQ(fill(Value::auto_()), "Auto");
  // An explicit none is a custom choice of no fill and stays distinct from auto.
  EXPECT_EQ(fill(Value::none()), "Custom(None)");
  EXPECT_EQ(fill(Value::color(Color{})), "Custom(Some(Luma(0, 1)))");
  EXPECT_EQ(fill(Value::str(Str("x"))),
            "error: expected color, gradient, tiling, none, or auto, found string @10");
}

TEST(SharedCasts, OptionalContents) {
  auto header = [](Value v) {
    Args args = make_args({{"header", std::move(v)}});
    return taken(take_named_auto_optional_content(args, "header"));
  };
  auto background = [](Value v) {
    Args args = make_args({{"background", std::move(v)}});
    return taken(take_named_optional_content(args, "background"));
  };
  EXPECT_EQ(header(Value::auto_()), "Auto");
  EXPECT_EQ(header(Value::none()), "Custom(None)");
  // A search limited to position 0 tests the prefix only, so the content's own debug form is not
  // pinned down.
  EXPECT_EQ(header(Value::str(Str("A"))).rfind("Custom(Some(", 0), 0u);
  EXPECT_EQ(header(Value::integer(1)),
            "error: expected content, none, or auto, found integer @10");
  EXPECT_EQ(background(Value::none()), "None");
  // Unlike the header, this parameter has no auto state, so auto is a type error.
  EXPECT_EQ(background(Value::auto_()), "error: expected content or none, found auto @10");

  auto text = cast_content(Value::str(Str("A")));
  // The result and the optional inside it are separate layers, and both must hold before the
  // content is read.
  ASSERT_TRUE(text && *text);
  EXPECT_EQ(repr_string((*text)->v), "[A]");
}

TEST(SharedCasts, TopOrBottomAlignment) {
  using H = HorizontalAlignment;
  using V = VerticalAlignment;
  auto cast = [](Alignment a) -> std::string {
    auto r = cast_top_bottom_alignment(a);
    if (!r) return r.error()[0].str();
    return std::string(valign_name(*r));
  };
  EXPECT_EQ(cast(Alignment::vertical(V::Top)), "top");
  EXPECT_EQ(cast(Alignment::vertical(V::Bottom)), "bottom");
  EXPECT_EQ(cast(Alignment::vertical(V::Horizon)), "expected `top` or `bottom`, found horizon");
  EXPECT_EQ(cast(Alignment::horizontal(H::Left)), "expected `top` or `bottom`, found left");
  // A value with a horizontal part is refused even though its vertical half is an accepted top.
  EXPECT_EQ(cast(Alignment::both(H::Left, V::Top)),
            "expected `top` or `bottom`, found left + top");
}
