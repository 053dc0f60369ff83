// Roots and square roots, text operators and mid delimiters.
#include <gtest/gtest.h>

#include "../layout/elem_call.h"
#include "case_args.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/math/op.h"
#include "orvel-library/math/root.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

Value text(const char* s) { return text_element_content(Str(s)); }

const ElementRecord& root() { return element_record<math::RootElem>(); }
const ElementRecord& op() { return element_record<math::OpElem>(); }

}  // namespace

TEST(MathRoot, IndexAndRadicandFromThePositionalArguments) {
  struct Case {
    CaseArgs args;
    const char* outcome;
  };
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
    EXPECT_EQ(outcome(construct_elem(root(), case_args(c.args))), c.outcome);
  }
}

TEST(MathRoot, UnsetIndexReadsTheSetRuleAndNoneStaysNone) {
  Value sqrt = *call_native(math::math_sqrt(), make_args({{nullptr, text("x")}}));
  Value none = made(root(), {{nullptr, Value::none()}, {nullptr, text("x")}});
  EXPECT_EQ(own_field(sqrt, "index"), "unset");
  EXPECT_EQ(read_field(sqrt, "index"), "none");
  // Unset and none differ.
  EXPECT_FALSE(value_equal(sqrt, none));
  EXPECT_NE(hash128_of(sqrt), hash128_of(none));

  Styles cube = styles(root(), {{nullptr, text("3")}});
  StyleChain chain(cube);
  EXPECT_EQ(read_field(sqrt, "index", chain), "[3]");
  EXPECT_EQ(read_field(none, "index", chain), "none");
  EXPECT_EQ(set_outcome(root(), make_args({{nullptr, Value::integer(3)}})),
            "error: unexpected argument @20");
  EXPECT_EQ(set_outcome(root(), make_args({})), "");

  EXPECT_EQ(run(math::math_sqrt(), {}), "error: missing argument: radicand @100");
  EXPECT_EQ(run(math::math_sqrt(), {{nullptr, text("x")}, {nullptr, text("y")}}),
            "error: unexpected argument @21");
}

TEST(MathOperators, LimitsIsThreeStateWithTheLastArgumentWinning) {
  Value custom = made(op(), {{nullptr, Value::str(Str("custom"))}});
  EXPECT_EQ(own_field(custom, "text"), "[custom]");
  EXPECT_EQ(own_field(custom, "limits"), "unset");
  EXPECT_EQ(read_field(custom, "limits"), "false");
  EXPECT_EQ(call(op(), {{nullptr, text("x")}, {"limits", Value::boolean(true)},
                        {"limits", Value::boolean(false)}}),
            "op(text: [x], limits: false)");
  EXPECT_EQ(call(op(), {{nullptr, text("x")}, {"limits", Value::integer(1)},
                        {"limits", Value::boolean(true)}}),
            "error: expected boolean, found integer @11");
  EXPECT_EQ(call(op(), {}), "error: missing argument: text @100");
  EXPECT_EQ(set_outcome(op(), make_args({{"limits", Value::boolean(true)}})), "limits=true");
  EXPECT_EQ(set_outcome(op(), make_args({})), "");
}

TEST(MathOperators, PredefinedOperatorsKeepTheirLimitsUnderASetRule) {
  Scope math;
  math::define_math_operators(math);
  EXPECT_EQ(math.bindings.size(), 42u);
  Styles limits = styles(op(), {{"limits", Value::boolean(true)}});
  StyleChain chain(limits);
  struct Case {
    const char* name;
    const char* limits;
  };
  for (const Case& c : {Case{"lim", "true"}, Case{"sin", "false"}, Case{"Pr", "true"},
                        Case{"tr", "false"}, Case{"liminf", "true"}}) {
    const Binding* b = scope_get(math, c.name);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(read_field(b->value, "limits", chain), c.limits) << c.name;
    EXPECT_EQ(own_field(b->value, "text"), "[" + std::string(c.name) + "]");
  }
  Value custom = made(op(), {{nullptr, text("x")}});
  EXPECT_EQ(read_field(custom, "limits", chain), "true");
}

TEST(MathMid, TakesOneBody) {
  const ElementRecord& mid = element_record<math::MidElem>();
  EXPECT_EQ(call(mid, {{nullptr, Value::symbol_single("|")}}), "mid(body: [|])");
  EXPECT_EQ(call(mid, {}), "error: missing argument: body @100");
  EXPECT_EQ(set_outcome(mid, make_args({})), "");
  EXPECT_EQ(mid.source_module, "math/lr");
}
