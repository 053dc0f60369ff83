// The delimiter pairs of vectors, case distinctions and matrices: the cast
// with its derived partners, the read-back form and the `delim` argument.
#include <gtest/gtest.h>

#include "../layout/elem_call.h"
#include "orvel-library/math/delimiter_pair.h"
#include "orvel-library/math/matrix.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::str;
using orvel::library::testing::array;

// The pair as it reads back, or the error's message.
std::string pair_of(Value v) {
  // The cast returns both sides, derived partner included, or an error list whose first message is
  // used.
  auto p = math::cast_delimiter_pair(std::move(v));
  if (!p) return "error: " + p.error()[0].str();
  return repr_string(math::delimiter_pair_to_value(*p));
}

}  // namespace

// A single character is checked and then completed with its partner, while an array gives both
// sides as they are and derives nothing. The printed pair therefore shows the partner wherever
// only one side was passed.
TEST(MathDelimiterPair, TheCast) {
  struct Case {
    const char* what;
    Value v;
    const char* pair;
  };
  // Partners are not always neighbours: "[" is U+005B and "]" is U+005D, two apart, whereas the
  // ceiling pair U+2308 and U+2309 is adjacent.
  const Case cases[] = {
      {"a bracket and its partner", str("["), "(\"[\", \"]\")"},
      {"a brace", str("{"), "(\"{\", \"}\")"},
      {"a parenthesis", str("("), "(\"(\", \")\")"},
      {"a closing character pairs with the previous code point", str(")"), "(\")\", \"(\")"},
      {"a fence pairs with itself", str("|"), "(\"|\", \"|\")"},
      {"a double bar too", str("\u2016"), "(\"\u2016\", \"\u2016\")"},
      {"ceiling", str("\u2308"), "(\"\u2308\", \"\u2309\")"},
      {"floor", str("\u230A"), "(\"\u230A\", \"\u230B\")"},
      {"none on both sides", Value::none(), "(none, none)"},
      {"an array is taken unchanged", array({str("["), str(")")}), "(\"[\", \")\")"},
      {"in either order", array({str(")"), str("(")}), "(\")\", \"(\")"},
      {"with a side left out", array({Value::none(), str(")")}), "(none, \")\")"},
      {"a symbol's text", Value::symbol_single("\u27E8"), "(\"\u27E8\", \"\u27E9\")"},
      {"one item", array({str("(")}), "error: expected 2 delimiters, found 1"},
      {"no item", array({}), "error: expected 2 delimiters, found 0"},
      {"three items", array({str("("), str(")"), str("|")}), "error: expected 2 delimiters, found 3"},
      {"a letter", str("a"), "error: invalid delimiter: \"a\""},
      {"a relation", str("<"), "error: invalid delimiter: \"<\""},
      {"two characters", str("(("), "error: expected exactly one character"},
      {"an empty string", str(""), "error: expected exactly one character"},
      {"another kind", Value::integer(1),
       "error: expected array, none, symbol, or string, found integer"},
      {"another kind inside", array({Value::integer(1), str(")")}),
       "error: expected none, symbol, or string, found integer"},
      {"the first bad side decides", array({str("a"), Value::integer(1)}),
       "error: invalid delimiter: \"a\""},
      {"a symbol of two code points", Value::symbol_single("a\u0301"),
       "error: expected a single-codepoint symbol"},
      {"a symbol of a letter", Value::symbol_single("x"), "error: invalid delimiter: \"x\""},
  };
  // The value is copied into the call, and the description names the failing case.
  for (const Case& c : cases) EXPECT_EQ(pair_of(c.v), c.pair) << c.what;
}

TEST(MathDelimiterPair, PartnersAndTheirEdges) {
  using math::Delimiter;
  // No delimiter on one side means none on the other, which is how a plain none gives (none,
  // none).
  EXPECT_EQ(math::matching_delimiter(Delimiter::none()), Delimiter::none());
  // The lookup also runs from closing to opening, here two code points back from U+007D to U+007B.
  EXPECT_EQ(math::matching_delimiter(Delimiter::of(U'}')), Delimiter::of(U'{'));
  EXPECT_EQ(math::matching_delimiter(Delimiter::of(U'\u27E9')), Delimiter::of(U'\u27E8'));
  // A partner is stored without the class test: a letter (no class that
  // moves it) is its own, so is a character without any class.
  EXPECT_EQ(math::matching_delimiter(Delimiter::of(U'a')), Delimiter::of(U'a'));
  // This is the highest code point, so there is no next one to step to.
  EXPECT_EQ(math::matching_delimiter(Delimiter::of(U'\U0010FFFF')), Delimiter::of(U'\U0010FFFF'));
  // The null character counts as a character; none has to be encoded by something other than zero.
  EXPECT_FALSE(Delimiter::of(U'\0').is_none());
}

TEST(MathDelimiterPair, FormsOfThePair) {
  math::DelimiterPair p(math::Delimiter::of(U'('), math::Delimiter::none());
  EXPECT_EQ(FieldType<math::DelimiterPair>::debug(p),
            "DelimiterPair { open: Delimiter(Some('(')), close: Delimiter(None) }");
  // Each side reads back as an optional character, empty for none.
  EXPECT_EQ(p.open(), U'(');
  EXPECT_EQ(p.close(), std::nullopt);
  // The same two sides in the other order are a different pair.
  EXPECT_NE(p, math::DelimiterPair(math::Delimiter::none(), math::Delimiter::of(U'(')));

  // The field keeps unset apart from a pair of nones, in two slots.
  math::DelimiterField unset, nones = math::DelimiterPair();
  // Unset lets styles or the default decide, while a pair of nones is a definite choice of no
  // delimiters.
  EXPECT_FALSE(unset.has_value());
  ASSERT_TRUE(nones.has_value());
  EXPECT_EQ(*nones, math::DelimiterPair());
  // Assigning nullopt returns the field to unset, not to a pair of nones.
  nones = std::nullopt;
  EXPECT_FALSE(nones.has_value());
  // Two four-byte slots: the unset state has to fit in the values of the sides, as a separate flag
  // would make the field larger.
  EXPECT_EQ(sizeof(math::DelimiterField), 8u);

  // Equal pairs hash alike; the sides are told apart.
  auto hash_of = [](math::DelimiterPair x) {
    return orvel::utils::hash128([&](orvel::utils::Hasher& h) { FieldType<math::DelimiterPair>::hash(h, x); });
  };
  EXPECT_EQ(hash_of(math::parens()), hash_of(math::parens()));
  // The single parenthesis is on the other side, so the hash has to depend on position.
  EXPECT_NE(hash_of(p), hash_of(math::DelimiterPair(math::Delimiter::none(),
                                                    math::Delimiter::of(U'('))));
}

// Repeated delim arguments are each cast in turn, and the last value is kept only if all of them
// are valid.
TEST(MathDelimiterPair, TheDelimArgument) {
  const ElementRecord& vec = element_record<math::VecElem>();
  // The last one wins; the first bad one fails, even before a good one.
  EXPECT_EQ(own_field(made(vec, {{"delim", str("[")}, {"delim", str("{")}}), "delim"),
            "(\"{\", \"}\")");
  // The good second value does not hide the bad first one, whose span is 10.
  EXPECT_EQ(call(vec, {{"delim", str("a")}, {"delim", str("(")}}),
            "error: invalid delimiter: \"a\" @10");
  // A bad value in second place is reported too, at span 11.
  EXPECT_EQ(call(vec, {{"delim", str("(")}, {"delim", Value::integer(2)}}),
            "error: expected array, none, symbol, or string, found integer @11");
  EXPECT_EQ(own_field(made(vec, {{"delim", str("[")}}), "delim"), "(\"[\", \"]\")");
  // An explicit none is stored as a pair, unlike the missing argument below, which stays unset.
  EXPECT_EQ(own_field(made(vec, {{"delim", Value::none()}}), "delim"), "(none, none)");
  EXPECT_EQ(own_field(made(vec, {}), "delim"), "unset");

  // A positional argument is not a delim: the call succeeds with nothing found and leaves the list
  // as it was for whoever reads it next.
  Args none = make_args({{nullptr, Value::integer(1)}});
  auto absent = math::take_named_delim(none);
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->has_value());
  EXPECT_EQ(none.items.size(), 1u);
}
