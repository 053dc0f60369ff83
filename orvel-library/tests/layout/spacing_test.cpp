/*
 * Checks the spacing elements and the space element through their element records. Arguments go
 * through construct_elem or set_elem, and the result is compared as text: a field's repr, the list
 * of styles set, or an error with its span. Fields a style can supply are read through a
 * StyleChain built from a set rule's output, which shows whether the element's own value or the
 * style wins. Later tests look at shared content and at the spacings defined into a math scope.
 */
#include "orvel-library/layout/spacing.h"

#include <gtest/gtest.h>

#include "elem_call.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/text/space.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::pt;
using orvel::library::testing::ratio;
// r is a fraction, so 0.3 reads back as 30%, and p is in points.
Value spacing_rel(double r, double p) { return Value::relative(Rel{Length::pt(p), Ratio{r}}); }
using orvel::library::testing::fr;

// Passes the amount positionally (a null name) and gives back the field's repr, or the error text
// if construction fails, so a mismatch shows the cause.
std::string h_amount(Value amount) {
  auto c = construct_elem(element_record<HElem>(), make_args({{nullptr, amount}}));
  if (!c) return outcome(c);
  return read_field(*c, "amount");
}

}  // namespace

// Parts that are zero drop out and the kind passed in is not kept: ratio(0) reads back as 0pt, not
// 0%.
TEST(SpacingAmount, ReadsBackAsTheSimplestKind) {
  struct Case {
    Value amount;
    const char* expected;
  } cases[] = {
      {pt(28.35), "28.35pt"},   {ratio(0.3), "30%"}, {spacing_rel(0.3, 28.35), "30% + 28.35pt"},
      {fr(2), "2fr"},           {ratio(0), "0pt"},   {pt(0), "0pt"},
      {spacing_rel(0, 0), "0pt"},
  };
  for (const Case& c : cases) EXPECT_EQ(h_amount(c.amount), c.expected) << repr_string(c.amount);
}

// The number after @ tells which span is blamed: 10 plus the index for an argument's value, 20
// plus the index for the argument itself, 100 when there is no argument to point at.
TEST(SpacingConstruct, ArgumentErrors) {
  const ElementRecord& h = element_record<HElem>();
  const ElementRecord& v = element_record<VElem>();
  EXPECT_EQ(outcome(construct_elem(h, make_args({}))), "error: missing argument: amount @100");
  EXPECT_EQ(outcome(construct_elem(h, make_args({{"amount", pt(1)}}))),
            "error: the argument `amount` is positional @20 | try removing `amount:`");
  EXPECT_EQ(outcome(construct_elem(h, make_args({{nullptr, Value::str(Str("x"))}}))),
            "error: expected relative length or fraction, found string @10");
  EXPECT_EQ(outcome(construct_elem(h, make_args({{nullptr, pt(1)}, {"weak", pt(1)}}))),
            "error: expected boolean, found length @11");
  EXPECT_EQ(outcome(construct_elem(v, make_args({{nullptr, pt(1)}, {"attach", Value::boolean(true)}}))),
            "error: unexpected argument: attach @21");
}

TEST(SpacingWeak, OwnValueThenStylesThenFalse) {
  const ElementRecord& h = element_record<HElem>();
  auto set = set_elem(h, make_args({{"weak", Value::boolean(true)}}));
  ASSERT_TRUE(set);
  StyleChain chain(*set);
  auto plain = construct_elem(h, make_args({{nullptr, pt(1)}}));
  auto own_false = construct_elem(h, make_args({{nullptr, pt(1)}, {"weak", Value::boolean(false)}}));
  ASSERT_TRUE(plain && own_false);
  // Without a chain the unset field falls to its default; the next line reads the same element
  // through the set rule.
  EXPECT_EQ(read_field(*plain, "weak"), "false");
  EXPECT_EQ(read_field(*plain, "weak", chain), "true");
  EXPECT_EQ(read_field(*own_false, "weak", chain), "false");
}

TEST(SpacingVertical, AttachIsInternalAndResetBySetRules) {
  const ElementRecord& v = element_record<VElem>();
  // The hidden field has no public name, so it prints by its id, 2. It is written even when the
  // set rule has no arguments, while the other element's empty rule writes nothing.
  EXPECT_EQ(set_outcome(v, make_args({{"weak", Value::boolean(true)}})), "weak=true, #2=false");
  EXPECT_EQ(set_outcome(v, make_args({})), "#2=false");
  EXPECT_EQ(set_outcome(element_record<HElem>(), make_args({})), "");
  EXPECT_EQ(set_outcome(v, make_args({{"attach", Value::boolean(true)}})),
            "error: unexpected argument: attach @20");
  // The record lists only amount and weak, so lookup by name fails, yet debug and equality below
  // still cover attach.
  EXPECT_EQ(v.fields.size(), 2u);
  EXPECT_FALSE(v.field_id("attach"));

  auto made = construct_elem(v, make_args({{nullptr, pt(1)}}));
  ASSERT_TRUE(made);
  const auto& elem = static_cast<const VElem&>(*made->as_content().header);
  EXPECT_EQ(elem.attach, std::optional<bool>(false));
  EXPECT_EQ(v.debug(elem), "VElem { amount: Rel(1pt), weak: None, attach: Some(false) }");

  // An element of the engine's own list spacing keeps attach against set rules.
  VElem list_spacing;
  list_spacing.amount = Spacing::of_rel(Rel{});
  list_spacing.weak = true;
  list_spacing.attach = true;
  auto reset = set_elem(v, make_args({}));
  ASSERT_TRUE(reset);
  EXPECT_TRUE(v_attach_get_or_style(list_spacing, StyleChain(*reset)));
  VElem unset;
  // This would also hold if the chain were ignored; the pushed true property below shows that the
  // chain is really read.
  EXPECT_FALSE(v_attach_get_or_style(unset, StyleChain(*reset)));
  Styles attached;
  attached.push_back(make_property<bool>(v, VElem::kAttachField, true, kDetachedSpan));
  EXPECT_TRUE(v_attach_get_or_style(unset, StyleChain(attached)));

  // Attach takes part in equality.
  VElem other = list_spacing;
  other.attach = false;
  EXPECT_FALSE(v.eq(list_spacing, other));
  EXPECT_TRUE(v.eq(list_spacing, list_spacing));
}

TEST(SpacingShared, WeakZeroSpacingIsOneWeakZeroH) {
  const Value& a = shared_weak_zero_spacing();
  // Compares the headers themselves, not their contents, so two equal but separate elements would
  // fail.
  EXPECT_EQ(a.as_content().header, shared_weak_zero_spacing().as_content().header);
  EXPECT_EQ(repr_string(a), "h(amount: 0pt, weak: true)");
}

TEST(SpacingMath, NamedSpacingsAreEmLengths) {
  Scope scope;
  define_math_spacings(scope);
  const std::pair<const char*, double> expected[] = {
      {"thin", 1.0 / 6}, {"med", 2.0 / 9}, {"thick", 5.0 / 18}, {"quad", 1}, {"wide", 2}};
  for (const auto& [name, em] : expected) {
    const Binding* b = scope.bindings.find(name);
    ASSERT_TRUE(b) << name;
    // Must stop the test on a mismatch, because the static_cast below does no check of its own.
    ASSERT_EQ(b->value.as_content().elem, &element_record<HElem>()) << name;
    const auto& h = static_cast<const HElem&>(*b->value.as_content().header);
    // The absolute part is zero and the amount is wholly in em, so thick is 5/18 of the font size.
    EXPECT_EQ(h.amount, Spacing::of_rel(Rel{Length{0, em}, {}})) << name;
    EXPECT_FALSE(h.weak) << name;
  }
}

TEST(SpaceElement, TextForms) {
  const Value& space = shared_space_content();
  const ElementRecord& rec = element_record<SpaceElem>();
  EXPECT_EQ(repr_string(space), "[ ]");
  EXPECT_EQ(rec.debug(*space.as_content().header), "SpaceElem");
  EXPECT_TRUE(rec.has(Capability::PlainText));
  EXPECT_TRUE(rec.has(Capability::LabelSkipped));
}
