/*
 * Builds pad, repeat, hide and inline elements from argument lists and checks what they store,
 * what they read back under styles and which error a bad call gives. Two ways of reading matter:
 * own_field shows just what the element itself holds, while read_field falls back to the style
 * chain and then to the default. Set rules go through set_elem or set_outcome and never touch an
 * element already made; they take effect when a field is read with their chain. In error texts 100
 * is the call, 10 and 11 the values of the first and second argument, and 20 and 21 those
 * arguments as a whole.
 */
#include <gtest/gtest.h>

#include "elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/layout/hide.h"
#include "orvel-library/layout/inline.h"
#include "orvel-library/layout/pad.h"
#include "orvel-library/layout/repeat.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::pt;
using orvel::library::testing::ratio;
Value pad_repeat_hide_body(const char* text = "x") { return text_element_content(Str(text)); }

// The four stored sides as "left/top/right/bottom", "-" for unset, or the
// outcome of a failed call.
std::string pad_sides(std::initializer_list<std::pair<const char*, Value>> items) {
  // A failed call returns its error text in place of the sides, so one table can hold good and bad
  // calls alike.
  auto c = construct_elem(element_record<PadElem>(), make_args(items));
  if (!c) return outcome(c);
  std::string out;
  for (const char* side : {"left", "top", "right", "bottom"}) {
    if (!out.empty()) out += "/";
    // Reads the element's own value and not the resolved one; otherwise a side left out would show
    // the default of zero and could not be told from a side set to zero.
    std::string own = own_field(*c, side);
    out += own == "unset" ? "-" : own;
  }
  return out;
}

}  // namespace

TEST(PadElement, SidesResolveFromTheShorthands) {
  struct Case {
    // An initializer_list does not own its items. They stay alive here because the table is
    // brace-initialised in place; a Case built elsewhere and returned would point at items already
    // gone.
    std::initializer_list<std::pair<const char*, Value>> items;
    const char* expected;
  };
  // The more specific name wins: a side over `rest`, and `y` over the positional amount. With 3pt
  // positional and y: 1pt, left and right get 3pt while top and bottom get 1pt. `x` alone leaves
  // top and bottom unset, not zero. Amount and body are told apart by type, so their order is
  // free, but a second body is left over and reported at 21.
  const Case cases[] = {
      {{{nullptr, pt(10)}, {nullptr, pad_repeat_hide_body()}}, "0% + 10pt/0% + 10pt/0% + 10pt/0% + 10pt"},
      {{{nullptr, pad_repeat_hide_body()}, {nullptr, pt(10)}}, "0% + 10pt/0% + 10pt/0% + 10pt/0% + 10pt"},
      {{{"x", pt(16)}, {nullptr, pad_repeat_hide_body()}}, "0% + 16pt/-/0% + 16pt/-"},
      {{{"rest", pt(5)}, {"left", pt(1)}, {nullptr, pad_repeat_hide_body()}}, "0% + 1pt/0% + 5pt/0% + 5pt/0% + 5pt"},
      // The positional amount beside `rest` is taken and dropped, not left over.
      {{{"rest", pt(5)}, {nullptr, pt(3)}, {nullptr, pad_repeat_hide_body()}}, "0% + 5pt/0% + 5pt/0% + 5pt/0% + 5pt"},
      {{{nullptr, pt(3)}, {"y", pt(1)}, {nullptr, pad_repeat_hide_body()}}, "0% + 3pt/0% + 1pt/0% + 3pt/0% + 1pt"},
      {{{nullptr, ratio(0.1)}, {nullptr, pad_repeat_hide_body()}}, "10% + 0pt/10% + 0pt/10% + 0pt/10% + 0pt"},
      {{{"left", Value::str(Str("a"))}, {nullptr, pad_repeat_hide_body()}},
       "error: expected relative length, found string @10"},
      {{{"x", pt(1)}}, "error: missing argument: body @100"},
      {{{nullptr, pad_repeat_hide_body()}, {nullptr, pad_repeat_hide_body()}}, "error: unexpected argument @21"},
  };
  for (const Case& c : cases) EXPECT_EQ(pad_sides(c.items), c.expected);
}

TEST(PadElement, SetRulesAndFieldNames) {
  const ElementRecord& pad = element_record<PadElem>();
  // `y` is split into top and bottom when the rule is made. The output follows the order of the
  // fields, not of the arguments, and prints a bare 1pt where reading a field gives "0% + 1pt".
  EXPECT_EQ(set_outcome(pad, make_args({{"y", pt(1)}})), "top=1pt, bottom=1pt");
  EXPECT_EQ(set_outcome(pad, make_args({{"bottom", pt(4)}, {"top", pt(2)}, {"right", pt(3)},
                                        {"left", pt(1)}})),
            "left=1pt, top=2pt, right=3pt, bottom=4pt");
  // Ids count from zero, so 7 makes the body the last of eight fields. The shorthands cannot be
  // looked up by name, which keeps them from being read as fields of their own.
  EXPECT_EQ(pad.fields.size(), 8u);
  for (const char* hidden : {"x", "y", "rest", "spacing"}) EXPECT_FALSE(pad.field_id(hidden));
  EXPECT_EQ(pad.field_id("body"), std::optional<uint8_t>(7));

  auto set = set_elem(pad, make_args({{"left", pt(7)}}));
  ASSERT_TRUE(set);
  auto made = construct_elem(pad, make_args({{"x", pt(16)}, {nullptr, pad_repeat_hide_body()}}));
  ASSERT_TRUE(made);
  EXPECT_EQ(read_field(*made, "top"), "0% + 0pt");
  EXPECT_EQ(read_field(*made, "top", StyleChain(*set)), "0% + 0pt");
  // The element's own 16pt, given through `x`, beats the 7pt of the set rule. The rule would show
  // only on an element that leaves `left` unset.
  EXPECT_EQ(read_field(*made, "left", StyleChain(*set)), "0% + 16pt");
  // `x` filled left and right directly and left nothing behind in `rest`.
  EXPECT_FALSE(field_of(*made, "rest").has(*made->as_content().header));
}

TEST(RepeatElement, FieldsDefaultsAndErrors) {
  const ElementRecord& rec = element_record<RepeatElem>();
  auto dots = construct_elem(rec, make_args({{nullptr, Value::str(Str("."))}}));
  ASSERT_TRUE(dots);
  EXPECT_EQ(read_field(*dots, "gap"), "0pt");
  EXPECT_EQ(read_field(*dots, "justify"), "true");
  auto set = set_elem(rec, make_args({{"gap", pt(2)}}));
  ASSERT_TRUE(set);
  // The same element that gave 0pt above now gives 2pt: an unset field is looked up at each read,
  // not fixed when the element is made.
  EXPECT_EQ(read_field(*dots, "gap", StyleChain(*set)), "2pt");

  EXPECT_EQ(outcome(construct_elem(rec, make_args({{nullptr, pad_repeat_hide_body()}, {"gap", ratio(0.1)}}))),
            "error: expected length, found ratio @11");
  EXPECT_EQ(outcome(construct_elem(rec, make_args({{nullptr, pad_repeat_hide_body()}, {"justify", Value::integer(1)}}))),
            "error: expected boolean, found integer @11");
  EXPECT_EQ(outcome(construct_elem(rec, make_args({}))), "error: missing argument: body @100");
  // `none` counts as a body and becomes empty content, whereas leaving the body out is an error.
  auto empty = construct_elem(rec, make_args({{nullptr, Value::none()}}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(value_equal(field_of(*empty, "body").get(*empty->as_content().header).value(),
                          empty_content()));
  EXPECT_EQ(set_outcome(rec, make_args({{"justify", Value::boolean(false)}, {"gap", pt(1)}})),
            "gap=1pt, justify=false");
  EXPECT_TRUE(rec.has(Capability::Tagged));
}

TEST(RepeatElement, OutlineFillIsOneSharedLeader) {
  const Value& fill = outline_fill_default();
  // Compares header addresses, not contents, so two equal leaders built separately would fail.
  EXPECT_EQ(fill.as_content().header, outline_fill_default().as_content().header);
  EXPECT_EQ(repr_string(fill), "repeat(body: [.], gap: 0.15em)");
}

TEST(HideElement, BodyOnlyAndAnInternalFlag) {
  const ElementRecord& rec = element_record<HideElem>();
  EXPECT_TRUE(construct_elem(rec, make_args({{nullptr, Value::none()}})));
  EXPECT_EQ(outcome(construct_elem(rec, make_args({{nullptr, pad_repeat_hide_body("A")}, {nullptr, pad_repeat_hide_body("B")}}))),
            "error: unexpected argument @21");
  EXPECT_EQ(outcome(construct_elem(rec, make_args({}))), "error: missing argument: body @100");
  EXPECT_EQ(outcome(construct_elem(rec, make_args({{nullptr, Value::integer(1)}}))),
            "error: expected content, found integer @10");
  EXPECT_EQ(set_outcome(rec, make_args({})), "");
  EXPECT_EQ(set_outcome(rec, make_args({{"x", Value::integer(1)}})),
            "error: unexpected argument: x @20");
  EXPECT_TRUE(rec.has(Capability::Tagged));
  // The one field is the body. The hidden flag below travels through styles alone, so neither a
  // call nor a set rule can name it.
  EXPECT_EQ(rec.fields.size(), 1u);

  Styles none;
  EXPECT_FALSE(hide_hidden_in(StyleChain(none)));
  Styles hidden;
  hidden.push_back(hide_hidden_property(true));
  StyleChain outer(hidden);
  EXPECT_TRUE(hide_hidden_in(outer));
  Styles shown;
  shown.push_back(hide_hidden_property(false));
  // The innermost setting wins, so content can be shown again inside hidden content.
  EXPECT_FALSE(hide_hidden_in(outer.chain(shown)));
}

namespace {

// Two distinct routine identities; the inline items are the inline layout's
// type, so these stand-ins are never called.
volatile int routine_marker = 0;
// The bodies store different values so that a linker that merges identical functions cannot give
// both the same address, which would make the two routines compare equal.
void first_routine() { routine_marker = 1; }
void second_routine() { routine_marker = 2; }
// Converting a function pointer and comparing it is allowed, but calling it through the wrong type
// is not, so the result serves purely as an identity.
InlineRoutine routine(void (*f)()) { return reinterpret_cast<InlineRoutine>(f); }

}  // namespace

TEST(InlineElement, OnlyTheEngineMakesIt) {
  const ElementRecord& rec = element_record<InlineElem>();
  EXPECT_EQ(outcome(construct_elem(rec, make_args({{nullptr, pad_repeat_hide_body()}}))),
            "error: cannot be constructed manually @100");
  EXPECT_EQ(set_outcome(rec, make_args({})), "");
  EXPECT_TRUE(rec.fields.empty());
  EXPECT_FALSE(rec.field_id("body"));

  // Equality takes the captured body by value and the routine by identity: `same` has a body built
  // afresh yet is equal, while `other` differs in its routine alone.
  Value a = make_inline_content({ContentValue{pad_repeat_hide_body()}, routine(&first_routine)});
  Value same = make_inline_content({ContentValue{pad_repeat_hide_body()}, routine(&first_routine)});
  Value other = make_inline_content({ContentValue{pad_repeat_hide_body()}, routine(&second_routine)});
  EXPECT_TRUE(value_equal(a, same));
  EXPECT_FALSE(value_equal(a, other));
  // Finding the text at position 0 means the debug output starts with it; what follows the prefix
  // is left open.
  EXPECT_EQ(rec.debug(*a.as_content().header).rfind("InlineElem { body: InlineCallback { captured: ", 0),
            0u);
}
