/*
 * Prints values in their debug form and compares the exact text, in the plain one-line form and in
 * the alternate form with one item per line. Most tests go through `debug_string`, while the flag
 * test drives a formatter that writes into a string of its own. Stub closures give functions a
 * name or none, and the last tests cover the number texts that this printing needs beyond the
 * range of exact integers.
 */
#include "orvel-library/foundations/debug_value.h"

#include <gtest/gtest.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/location.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-utils/pico.h"
#include "value_makers.h"

using namespace orvel::library;

namespace {

// The two stubs supply just a name and a hash. The name is a view of a literal, so it stays valid
// after the call returns.
struct NamedClosure : ClosureRecord {
  std::optional<std::string_view> name() const override { return "f"; }
  Hash128 compute_hash() const override { return {1, 2}; }
};
struct AnonymousClosure : ClosureRecord {
  std::optional<std::string_view> name() const override { return std::nullopt; }
  Hash128 compute_hash() const override { return {3, 4}; }
};

std::string pretty(const Value& v) { return debug_string(v, true); }

using orvel::library::testing::array;

TEST(Debug, ScalarForms) {
  // Lengths are stored in units of which 127 make one point, so 12 * 127 prints as 12pt.
  const double pt = 127;
  struct Case {
    Value v;
    const char* text;
  } cases[] = {
      {Value::length({12 * pt, 2}), "12pt + 2em"},
      {Value::length({0, 2}), "2em"},
      {Value::length({}), "0pt"},
      {Value::ratio({0.5}), "50%"},
      {Value::relative({{}, {0.5}}), "50%"},
      {Value::relative({{pt, 0}, {0}}), "1pt"},
      {Value::relative({{pt, 0}, {0.5}}), "50% + 1pt"},
      {Value::angle({1.5707963267948966}), "90deg"},
      {Value::fraction({1.5}), "1.5fr"},
      {Value::float_(1), "1.0"},
      {Value::float_(1e20), "1e20"},
      {Value::float_(1e-5), "1e-5"},
      {Value::float_(0.25), "0.25"},
      {Value::integer(-42), "-42"},
      {Value::none(), "None"},
      {Value::auto_(), "Auto"},
      {Value::boolean(true), "true"},
      {Value::str(Str("a\"b")), "\"a\\\"b\""},
      {Value::label(orvel::utils::intern_pico_string("intro").id()), "Label(\"intro\")"},
      {Value::duration({5, 7}), "SignedDuration { seconds: 5, nanoseconds: 7 }"},
      {Value::datetime(Datetime::make_date(2024, 3, 9)), "Date(2024-03-09)"},
      {Value::datetime(Datetime::make_time(7, 5, 0)), "Time(7:05:00.0)"},
      {Value::version(EcoVec<uint32_t>{1, 2}), "Version([1, 2])"},
      {Value::type(type_of_value(Value::integer(1))), "Type(integer)"},
      {Value::symbol_single("\u2192"), "Symbol(\"\u2192\")"},
      // Beyond 2^53 the shortest digits, not every binary digit.
      {Value::ratio({1e21}), "100000000000000000000000%"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_string(c.v), c.text) << c.text;
}

TEST(Debug, FlagsAndPadding) {
  std::string out;
  DebugFormatter f(out, DebugFlags{.alternate = false, .lower_hex = true, .upper_hex = false,
                                   .sign_plus = false, .precision = {}, .width = {}});
  debug_value(f, Value::integer(255));
  EXPECT_EQ(out, "ff");
  out.clear();
  // This formatter writes into the same string, emptied just before. Precision and sign turn 1.5
  // into +1.50, and the width of 6 fills `None` with two spaces on the right, while the float is
  // expected without padding.
  DebugFormatter g(out, DebugFlags{.alternate = false, .lower_hex = false, .upper_hex = false,
                                   .sign_plus = true, .precision = 2, .width = 6});
  debug_value(g, Value::float_(1.5));
  g.write("|");
  debug_value(g, Value::none());
  g.write("|");
  EXPECT_EQ(out, "+1.50|None  |");
}

TEST(Debug, CollectionsPlainAndAlternate) {
  EXPECT_EQ(debug_string(array({})), "[]");
  EXPECT_EQ(debug_string(Value::dict(make_rc<DictRecord>())), "{}");
  Value nested = array({Value::integer(1), array({Value::integer(2), array({Value::integer(3)})})});
  EXPECT_EQ(debug_string(nested), "[1, [2, [3]]]");
  // The alternate form indents by four spaces for each level and ends every item with a comma, the
  // last one too. An empty collection stays on one line even there, as `b` shows below.
  EXPECT_EQ(pretty(nested),
            "[\n"
            "    1,\n"
            "    [\n"
            "        2,\n"
            "        [\n"
            "            3,\n"
            "        ],\n"
            "    ],\n"
            "]");
  auto d = make_rc<DictRecord>();
  d->map.insert(Str("a"), Value::integer(1));
  d->map.insert(Str("b"), array({}));
  EXPECT_EQ(debug_string(Value::dict(d)), "{\"a\": 1, \"b\": []}");
  EXPECT_EQ(pretty(Value::dict(d)), "{\n    \"a\": 1,\n    \"b\": [],\n}");
  EXPECT_EQ(pretty(Value::duration({1, 0})),
            "SignedDuration {\n    seconds: 1,\n    nanoseconds: 0,\n}");
}

TEST(Debug, Functions) {
  Value named = Value::func_closure(Rc<ClosureRecord>(make_rc<NamedClosure>()), 9);
  Value anonymous = Value::func_closure(Rc<ClosureRecord>(make_rc<AnonymousClosure>()), 9);
  EXPECT_EQ(debug_string(named), "Func(f)");
  EXPECT_EQ(debug_string(anonymous), "Func(..)");
  auto with = make_rc<WithRecord>();
  // A function with bound arguments prints as the function it wraps, and the arguments do not
  // appear.
  with->func = named;
  with->args = Value::args({}, kDetachedSpan);
  EXPECT_EQ(debug_string(Value::func_with(std::move(with), 9)), "Func(f)");
  EXPECT_EQ(func_name(anonymous.as_func()), std::nullopt);
}

TEST(Debug, ModuleWithoutName) {
  auto rec = make_rc<ModuleRecord>();
  // Empty content prints as a sequence without items, which is where the end of the expected text
  // comes from.
  rec->content = empty_content();
  EXPECT_EQ(debug_string(Value::module(std::nullopt, rec)),
            "Module { name: None, scope: Scope {}, content: Sequence [] }");
}

TEST(Debug, SequenceStyledAndShowRuleForms) {
  Value seq = content_sequence(
      EcoVec<Value>{text_element_content(Str("a")), text_element_content(Str("b"))});
  // The text elements are printed on their own first, so this test checks only how they are joined
  // and does not depend on their own form.
  std::string a = debug_string(text_element_content(Str("a")));
  std::string b = debug_string(text_element_content(Str("b")));
  EXPECT_EQ(debug_string(seq), "Sequence [" + a + ", " + b + "]");

  Value f = Value::func_closure(Rc<ClosureRecord>(make_rc<NamedClosure>()), 9);
  Styles styles;
  // The recipe has no selector, only the function. It prints on a line of its own ahead of the
  // content it styles.
  styles.push_back(Style(Recipe{std::nullopt, f}));
  Value styled = style_content(text_element_content(Str("a")), styles);
  EXPECT_EQ(debug_string(styled), "#Show(Func(f))\n" + a);
}

TEST(Debug, DeepNestingPrints) {
  Value v = Value::integer(0);
  // Each round wraps the previous value in a new array. The text is one digit and 100000 pairs of
  // brackets, 200001 characters. Printing or freeing the value with one call per level could
  // exhaust the stack at this depth.
  for (int i = 0; i < 100000; ++i) v = array({v});
  std::string text = debug_string(v);
  EXPECT_EQ(text.size(), 200001u);
}

TEST(FloatText, ShortestFixedDigits) {
  // The shortest digits that read back as the same double are used, then filled up with zeros. The
  // double nearest to 1e23 is really 99999999999999991611392, yet a single 1 is enough to identify
  // it.
  EXPECT_EQ(shortest_fixed_text(1e23), "100000000000000000000000");
  EXPECT_EQ(shortest_fixed_text(-0.000125), "-0.000125");
  EXPECT_EQ(shortest_fixed_text(12), "12");
  EXPECT_EQ(shortest_fixed_text(1.5), "1.5");
  // The literal is rounded to 9007199254740992, and four times that is 36028797018963968. Sixteen
  // digits already identify this double, so the text ends in 70 and not in 68.
  EXPECT_EQ(shortest_fixed_text(9007199254740993.0 * 4), "36028797018963970");
}

}  // namespace

TEST(Debug, LocationPrintsItsHashAsOneNumber) {
  EXPECT_EQ(debug_location(Location{{0, 0}}), "Location(0)");
  EXPECT_EQ(debug_location(Location{{42, 0}}), "Location(42)");
  // The high half counts 2^64 per unit.
  EXPECT_EQ(debug_location(Location{{0, 1}}), "Location(18446744073709551616)");
  // With both halves full the number is 2^128 - 1, the largest the hash can hold, so its 39 digits
  // need arithmetic wider than 64 bits.
  EXPECT_EQ(debug_location(Location{{~0ULL, ~0ULL}}),
            "Location(340282366920938463463374607431768211455)");
}
