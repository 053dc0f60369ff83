// Fractions and binomials; attachments, scripts, limits, stretches and
// primes; taking every positional argument at once.
#include <gtest/gtest.h>

#include "../layout/elem_call.h"
#include "case_args.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/attach.h"
#include "orvel-library/math/frac.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::text;
using orvel::library::testing::str;

const ElementRecord& frac() { return element_record<math::FracElem>(); }
const ElementRecord& binom() { return element_record<math::BinomElem>(); }
const ElementRecord& frac_attach_attach() { return element_record<math::AttachElem>(); }

}  // namespace

TEST(MathFraction, StyleCastDefaultAndSetRule) {
  EXPECT_EQ(call(frac(), {{nullptr, text("a")}, {nullptr, text("b")}, {"style", str("skewed")}}),
            "frac(num: [a], denom: [b], style: \"skewed\")");
  // The style is the third argument, index 2, so the error points at 10 + 2 = 12. A missing
  // argument has no position of its own and is reported at the list, 100.
  EXPECT_EQ(call(frac(), {{nullptr, text("a")}, {nullptr, text("b")}, {"style", str("diagonal")}}),
            "error: expected \"vertical\", \"skewed\", or \"horizontal\" @12");
  EXPECT_EQ(call(frac(), {{nullptr, text("a")}}), "error: missing argument: denom @100");
  // With both parts missing, only the first in field order is reported.
  EXPECT_EQ(call(frac(), {}), "error: missing argument: num @100");
  // The numerator takes content and does not convert an integer to it, unlike the lower part of a
  // binomial below.
  EXPECT_EQ(call(frac(), {{nullptr, Value::integer(1)}, {nullptr, text("b")}}),
            "error: expected content, found integer @10");

  Value plain = made(frac(), {{nullptr, text("a")}, {nullptr, text("b")}});
  // Read without a chain, an unset style gives the default; the next read passes the set rule's
  // chain and gets its value.
  EXPECT_EQ(read_field(plain, "style"), "\"vertical\"");
  Styles skewed = styles(frac(), {{"style", str("skewed")}});
  EXPECT_EQ(read_field(plain, "style", StyleChain(skewed)), "\"skewed\"");
  // The style is stored as an enumeration value, not as the string it was cast from.
  EXPECT_EQ(skewed[0].property()->value->debug(), "Skewed");
}

TEST(MathFraction, TheParenthesisFlagsAreInternal) {
  // Only num, denom and style are fields. The two flags are plain members that a call cannot reach
  // under either spelling, though the debug text below does list them.
  EXPECT_EQ(frac().fields.size(), 3u);
  EXPECT_FALSE(frac().field_id("num_deparenthesized"));
  EXPECT_FALSE(frac().field_id("num-deparenthesized"));
  // Parentheses inside the numerator's text do not set the flag. The constructor leaves both flags
  // unset, and the reader functions turn unset into false.
  Value called = made(frac(), {{nullptr, text("(a)")}, {nullptr, text("b")}});
  const auto& f = static_cast<const math::FracElem&>(*called.as_content().header);
  EXPECT_FALSE(f.num_deparenthesized.has_value());
  EXPECT_FALSE(f.denom_deparenthesized.has_value());
  EXPECT_FALSE(math::frac_num_deparenthesized(f, StyleChain()));
  EXPECT_EQ(frac().debug(*called.as_content().header),
            "FracElem { num: Text((a)), denom: Text(b), style: None, num_deparenthesized: None, "
            "denom_deparenthesized: None }");

  // A flag takes part in equality and the hash.
  math::FracElem flagged = f;
  flagged.num_deparenthesized = true;
  Value with_flag = make_content(std::move(flagged));
  EXPECT_FALSE(value_equal(called, with_flag));
  EXPECT_NE(hash128_of(called), hash128_of(with_flag));
  const auto& g = static_cast<const math::FracElem&>(*with_flag.as_content().header);
  EXPECT_TRUE(math::frac_num_deparenthesized(g, StyleChain()));
  // The flags are independent: setting the numerator's leaves the denominator's unset.
  EXPECT_FALSE(math::frac_denom_deparenthesized(g, StyleChain()));
}

TEST(MathBinomial, LowerIndicesAreEveryOtherPositionalShown) {
  // The first positional argument is the upper part and must already be content. The remaining
  // ones become the lower list and are converted for display, so the integers 1 and 2 turn into
  // [1] and [2].
  EXPECT_EQ(call(binom(), {{nullptr, text("n")}, {nullptr, Value::integer(1)}, {nullptr, Value::integer(2)}}),
            "binom(upper: [n], lower: ([1], [2]))");
  // Collecting the lower parts skips over the named argument in the middle. It stays in the list
  // and is refused at the end, at 20 + 1 = 21.
  EXPECT_EQ(call(binom(), {{nullptr, text("n")}, {"x", Value::integer(1)}, {nullptr, text("k")}}),
            "error: unexpected argument: x @21");
  // At the whole list, with no hint even for a named `lower`.
  auto lone = construct_elem(binom(), make_args({{nullptr, text("n")}, {"lower", text("k")}}));
  ASSERT_FALSE(lone.ok());
  EXPECT_EQ(outcome(lone), "error: missing argument: lower @100");
  EXPECT_TRUE(lone.error()[0].hints.empty());
  // The conversion to content applies to the lower parts only; an integer as the upper part is an
  // error.
  EXPECT_EQ(call(binom(), {{nullptr, Value::integer(1)}, {nullptr, text("k")}}),
            "error: expected content, found integer @10");
  EXPECT_EQ(set_outcome(binom(), make_args({})), "");
}

TEST(MathAttach, AttachmentsAreUnsetNoneOrContent) {
  Styles top = styles(frac_attach_attach(), {{"t", text("a")}});
  StyleChain chain(top);
  Value unset = made(frac_attach_attach(), {{nullptr, text("x")}});
  Value none = made(frac_attach_attach(), {{nullptr, text("x")}, {"t", Value::none()}});
  // An attachment has three states. Unset follows the chain and reads as none only when the chain
  // has nothing; an explicit none hides what the chain sets.
  EXPECT_EQ(read_field(unset, "t"), "none");
  EXPECT_EQ(read_field(unset, "t", chain), "[a]");
  EXPECT_EQ(read_field(none, "t", chain), "none");
  EXPECT_EQ(own_field(none, "t"), "none");
  // Both read as none without a chain, but they behave differently under a set rule, so equality
  // and the hash must keep them apart.
  EXPECT_FALSE(value_equal(unset, none));
  EXPECT_NE(hash128_of(unset), hash128_of(none));
  // The readers of the styles alone.
  EXPECT_EQ(repr_string(math::attachment_in_styles(chain, 1) ? math::attachment_in_styles(chain, 1)->v
                                                             : Value::none()),
            "[a]");
  EXPECT_FALSE(math::attachment_in_styles(chain, 2).has_value());
}

TEST(MathAttach, NamedAttachmentsAreCastInFieldOrder) {
  struct Case {
    CaseArgs args;
    const char* outcome;
  };
  // The first row gives br, t and tl but prints t, tl and br: the output follows the fields, and
  // an explicit none is shown. A repeated name takes its last value, yet every occurrence is cast,
  // so an invalid first t still fails, at its own position 11.
  const Case cases[] = {
      {{{nullptr, text("x")}, {"br", text("4")}, {"t", text("1")}, {"tl", Value::none()}},
       "attach(base: [x], t: [1], tl: none, br: [4])"},
      // `t` is cast before `b`, whatever the call's order.
      {{{nullptr, text("x")}, {"b", Value::integer(1)}, {"t", Value::length(Length::pt(2))}},
       "error: expected content or none, found length @12"},
      {{{nullptr, text("x")}, {"t", text("1")}, {"t", text("2")}}, "attach(base: [x], t: [2])"},
      {{{nullptr, text("x")}, {"t", Value::integer(1)}, {"t", text("2")}},
       "error: expected content or none, found integer @11"},
      {{}, "error: missing argument: base @100"},
      // The base may come after the attachments; it is still cast first.
      {{{"br", text("4")}, {nullptr, text("x")}}, "attach(base: [x], br: [4])"},
      {{{"t", Value::integer(1)}, {nullptr, Value::integer(2)}},
       "error: expected content, found integer @11"},
      // Lists beyond a base and attachments: the leftover is refused after
      // every field was taken, the first cast failure still wins.
      {{{nullptr, text("x")}, {"x", text("1")}, {"t", text("2")}},
       "error: unexpected argument: x @21"},
      {{{nullptr, text("x")}, {"x", text("1")}, {"t", Value::integer(2)}},
       "error: expected content or none, found integer @12"},
      {{{nullptr, text("x")}, {nullptr, text("y")}, {"b", text("2")}},
       "error: unexpected argument @21"},
      {{{"base", text("x")}, {"t", text("1")}},
       "error: the argument `base` is positional @20 | try removing `base:`"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(construct_elem(frac_attach_attach(), case_args(c.args))), c.outcome);
  }
  // A list held elsewhere too is read, not moved from.
  Args args = case_args({{nullptr, text("x")}, {"tr", text("1")}});
  // The second copy has to exist before the call below, which receives the first one by move.
  Args shared = args;
  // Construction may move values out of a list it alone holds. Here another holder remains, so
  // both entries must still be readable there afterwards.
  EXPECT_EQ(outcome(construct_elem(frac_attach_attach(), std::move(args))), "attach(base: [x], tr: [1])");
  ASSERT_EQ(shared.items.size(), 2u);
  EXPECT_EQ(repr_string(shared.items[0].value), "[x]");
  EXPECT_EQ(repr_string(shared.items[1].value), "[1]");
  // The set rule writes t before br although br came first. A none is stored as a set value, so it
  // can override an outer rule.
  EXPECT_EQ(set_outcome(frac_attach_attach(), make_args({{"br", text("b")}, {"t", Value::none()}})),
            "t=None, br=Some(Text(b))");
}

TEST(MathAttach, ScriptsLimitsStretchAndPrimes) {
  const ElementRecord& limits = element_record<math::LimitsElem>();
  const ElementRecord& stretch = element_record<math::StretchElem>();
  const ElementRecord& primes = element_record<math::PrimesElem>();
  EXPECT_EQ(call(element_record<math::ScriptsElem>(), {{nullptr, text("x")}}), "scripts(body: [x])");
  // Neither inline nor size is given in these reads, so they show the defaults, true and 100% +
  // 0pt.
  EXPECT_EQ(read_field(made(limits, {{nullptr, text("x")}}), "inline"), "true");
  EXPECT_EQ(set_outcome(limits, make_args({{"inline", Value::boolean(false)}})), "inline=false");
  EXPECT_EQ(read_field(made(stretch, {{nullptr, text("x")}}), "size"), "100% + 0pt");
  // A plain length becomes a relative length with a zero ratio, so 3pt replaces the default 100%
  // and is not added to it.
  EXPECT_EQ(call(stretch, {{nullptr, text("x")}, {"size", Value::length(Length::pt(3))}}),
            "stretch(body: [x], size: 0% + 3pt)");
  EXPECT_EQ(call(primes, {{nullptr, Value::integer(3)}}), "primes(count: 3)");
  // An integer of the right type can still fail on its range: -1 is refused for being below zero,
  // while 2.5 below is refused for its type and not rounded.
  EXPECT_EQ(call(primes, {{nullptr, Value::integer(-1)}}),
            "error: number must be at least zero @10");
  EXPECT_EQ(call(primes, {{nullptr, Value::float_(2.5)}}),
            "error: expected integer, found float @10");
  EXPECT_EQ(call(primes, {}), "error: missing argument: count @100");
  // Naming a positional argument gives an error at the argument, 20 + 0, with a hint to drop the
  // name. The binomial's lower part gets no such hint.
  EXPECT_EQ(call(primes, {{"count", Value::integer(1)}}), "error: the argument `count` is positional @20 | try removing `count:`");
}

TEST(MathAttach, TakingAllPositionalArguments) {
  // Positional and named arguments alternate, so taking the positional ones has to close gaps in
  // the list.
  Args args = make_args({{nullptr, text("a")}, {"x", Value::integer(1)}, {nullptr, text("b")},
                         {"y", Value::integer(2)}});
  Args shared = args;  // another holder of the same list
  // Removes the positional arguments from args and returns them in call order.
  std::vector<ValueWithSpan> taken = args_take_all_positional(args);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(repr_string(taken[0].value), "[a]");
  EXPECT_EQ(taken[0].span, 10u);
  EXPECT_EQ(repr_string(taken[1].value), "[b]");
  // Each value keeps the position it had in the call: b was at index 2, so its span is 12,
  // although it is now the second one taken.
  EXPECT_EQ(taken[1].span, 12u);
  ASSERT_EQ(args.items.size(), 2u);
  // The named arguments stay behind in their original order.
  EXPECT_EQ(args.items[0].name->view(), "x");
  EXPECT_EQ(args.items[1].name->view(), "y");
  // The other holder still sees all four arguments, so the removal must work on a list of its own.
  EXPECT_EQ(shared.items.size(), 4u);
  // Nothing positional: nothing taken, the list untouched.
  EXPECT_TRUE(args_take_all_positional(args).empty());
  EXPECT_EQ(args.items.size(), 2u);
}
