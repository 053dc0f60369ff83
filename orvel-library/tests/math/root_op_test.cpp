// Roots and square roots, text operators and mid delimiters.
#include <gtest/gtest.h>

#include "../layout/elem_call.h"
#include "case_args.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/layout/spacing.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/mod.h"
#include "orvel-library/math/op.h"
#include "orvel-library/math/properties.h"
#include "orvel-library/math/root.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::text;

const ElementRecord& root_op_root() { return element_record<math::RootElem>(); }
const ElementRecord& op() { return element_record<math::OpElem>(); }

}  // namespace

// The index is taken first, from the first positional argument that can be one, and the radicand
// from what remains. Content, strings and none can be an index; none counts as given and is stored
// as none.
TEST(MathRoot, IndexAndRadicandFromThePositionalArguments) {
  struct Case {
    CaseArgs args;
    const char* outcome;
  };
  // In the last case 3 becomes the index and the first x the radicand, so y at index 2 is left
  // over and reported at 22. A missing radicand has no argument to point at, so it carries the
  // span of the call, 100.
  const Case cases[] = {
      {{{nullptr, text("3")}, {nullptr, text("x")}}, "root(index: [3], radicand: [x])"},
      {{{nullptr, Value::none()}, {nullptr, text("x")}}, "root(index: none, radicand: [x])"},
      {{{nullptr, Value::str(Str("3"))}, {nullptr, text("x")}}, "root(index: [3], radicand: [x])"},
      // The lone content is the index, so no radicand is left.
      {{{nullptr, text("x")}}, "error: missing argument: radicand @100"},
      {{}, "error: missing argument: radicand @100"},
      // An integer is no index: the content after it is, and the integer
      // then fails as the radicand, at its own span.
      {{{nullptr, Value::integer(1)}, {nullptr, text("x")}},
       "error: expected content, found integer @10"},
      {{{nullptr, text("3")}, {nullptr, text("x")}, {nullptr, text("y")}},
       "error: unexpected argument @22"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(construct_elem(root_op_root(), case_args(c.args))), c.outcome);
  }
}

TEST(MathRoot, UnsetIndexReadsTheSetRuleAndNoneStaysNone) {
  // math_sqrt takes the radicand alone and leaves the index unset, whereas the constructor call
  // below stores an explicit none. Both read as none without a set rule, but they are different
  // values.
  Value sqrt = *call_native(math::math_sqrt(), make_args({{nullptr, text("x")}}));
  Value none = made(root_op_root(), {{nullptr, Value::none()}, {nullptr, text("x")}});
  EXPECT_EQ(own_field(sqrt, "index"), "unset");
  EXPECT_EQ(read_field(sqrt, "index"), "none");
  // Unset and none differ.
  EXPECT_FALSE(value_equal(sqrt, none));
  EXPECT_NE(hash128_of(sqrt), hash128_of(none));

  // The set rule takes the index as a positional argument, just as the constructor does. It
  // reaches the square root, whose index is unset, but not the root that stores none.
  Styles cube = styles(root_op_root(), {{nullptr, text("3")}});
  StyleChain chain(cube);
  EXPECT_EQ(read_field(sqrt, "index", chain), "[3]");
  EXPECT_EQ(read_field(none, "index", chain), "none");
  // An integer cannot be an index, so the set rule leaves it in place and it is reported as
  // unexpected, not as a failed cast.
  EXPECT_EQ(set_outcome(root_op_root(), make_args({{nullptr, Value::integer(3)}})),
            "error: unexpected argument @20");
  EXPECT_EQ(set_outcome(root_op_root(), make_args({})), "");

  // With no index to absorb it, the first content is the radicand and a second one is already too
  // many, reported at 21.
  EXPECT_EQ(run(math::math_sqrt(), {}), "error: missing argument: radicand @100");
  EXPECT_EQ(run(math::math_sqrt(), {{nullptr, text("x")}, {nullptr, text("y")}}),
            "error: unexpected argument @21");
}

// Limits can be unset, false or true. Unset reads as false but can still be changed by a set rule,
// which an explicit false cannot.
TEST(MathOperators, LimitsIsThreeStateWithTheLastArgumentWinning) {
  Value custom = made(op(), {{nullptr, Value::str(Str("custom"))}});
  EXPECT_EQ(own_field(custom, "text"), "[custom]");
  EXPECT_EQ(own_field(custom, "limits"), "unset");
  EXPECT_EQ(read_field(custom, "limits"), "false");
  EXPECT_EQ(call(op(), {{nullptr, text("x")}, {"limits", Value::boolean(true)},
                        {"limits", Value::boolean(false)}}),
            "op(text: [x], limits: false)");
  // Repeated arguments are all cast before the last one wins, so the bad value at index 1 fails
  // the call although a good one follows.
  EXPECT_EQ(call(op(), {{nullptr, text("x")}, {"limits", Value::integer(1)},
                        {"limits", Value::boolean(true)}}),
            "error: expected boolean, found integer @11");
  EXPECT_EQ(call(op(), {}), "error: missing argument: text @100");
  EXPECT_EQ(set_outcome(op(), make_args({{"limits", Value::boolean(true)}})), "limits=true");
  EXPECT_EQ(set_outcome(op(), make_args({})), "");
}

// The predefined operators store their limits themselves, true or false, so the chain cannot
// change them. If sin left its limits unset, it would read as true here.
TEST(MathOperators, PredefinedOperatorsKeepTheirLimitsUnderASetRule) {
  Scope math;
  math::define_math_operators(math);
  EXPECT_EQ(math.bindings.size(), 44u);  // with dif and Dif
  Styles limits = styles(op(), {{"limits", Value::boolean(true)}});
  StyleChain chain(limits);
  struct Case {
    const char* name;
    const char* limits;
    const char* text;
  };
  // liminf and limsup are looked up by their joined names, but their text holds a thin space,
  // U+2009, between the two parts.
  for (const Case& c :
       {Case{"lim", "true", "[lim]"}, Case{"sin", "false", "[sin]"}, Case{"Pr", "true", "[Pr]"},
        Case{"tr", "false", "[tr]"}, Case{"liminf", "true", "[lim\u2009inf]"},
        Case{"limsup", "true", "[lim\u2009sup]"}}) {
    const Binding* b = scope_get(math, c.name);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(read_field(b->value, "limits", chain), c.limits) << c.name;
    EXPECT_EQ(own_field(b->value, "text"), c.text);
  }
  // Table order: lcm follows gcd; the differentials come last.
  std::vector<std::string> names;
  // Bindings are walked in the order they were defined, so the positions are part of the check: 42
  // and 43 are the last of 44.
  for (const auto& entry : math.bindings) names.emplace_back(entry.key.view());
  EXPECT_EQ(names[15] + " " + names[16] + " " + names[17], "gcd lcm hom");
  EXPECT_EQ(names[42] + " " + names[43], "dif Dif");
  // The same set rule does reach an operator made by hand, since its limits are unset. This shows
  // that the chain works and that the predefined ones really resist it.
  Value custom = made(op(), {{nullptr, text("x")}});
  EXPECT_EQ(read_field(custom, "limits", chain), "true");
}

TEST(MathMid, TakesOneBody) {
  const ElementRecord& mid = element_record<math::MidElem>();
  EXPECT_EQ(call(mid, {{nullptr, Value::symbol_single("|")}}), "mid(body: [|])");
  EXPECT_EQ(call(mid, {}), "error: missing argument: body @100");
  // A set rule with no arguments is accepted and yields no properties.
  EXPECT_EQ(set_outcome(mid, make_args({})), "");
  EXPECT_EQ(mid.source_module, "math/lr");
}

// Unwraps the value layer by layer: a sequence of a space and a class element, whose body is a
// styled symbol. The element checks come before the casts that depend on them.
TEST(MathOperators, DifferentialsAreAWeakSixthEmAndAnUprightUnaryLetter) {
  for (char32_t letter : {U'd', U'D'}) {
    Value dif = math::differential_content(letter);
    ASSERT_EQ(dif.as_content().elem, &element_record<SequenceElem>());
    const auto& items = static_cast<const SequenceElem&>(*dif.as_content().header).children.items;
    ASSERT_EQ(items.size(), 2u);
    const auto& space = static_cast<const HElem&>(*items[0].as_content().header);
    // The amount has no absolute part and 1/6 em, so the space scales with the font size.
    EXPECT_EQ(space.amount, Spacing::of_rel(Rel{Length{0, 1.0 / 6.0}, {}}));
    EXPECT_EQ(space.weak, true);
    ASSERT_EQ(items[1].as_content().elem, &element_record<math::ClassElem>());
    const auto& unary = static_cast<const math::ClassElem&>(*items[1].as_content().header);
    EXPECT_EQ(unary.cls, MathClass::Unary);
    const Value& styled = unary.body.v;
    ASSERT_TRUE(is_styled(styled));
    const auto& wrapper = static_cast<const StyledElem&>(*styled.as_content().header);
    // Italic must be an explicit false here. Unset would read as an empty optional and fail the
    // comparison.
    EXPECT_EQ(math_italic_in(StyleChain(wrapper.styles.v.as_styles())), false);
    const auto& symbol = static_cast<const SymbolElem&>(*wrapper.child.v.as_content().header);
    EXPECT_EQ(symbol.text.view(), letter == U'd' ? "d" : "D");
  }
}
