// The text-level elements that carry settings: line breaks, small capitals,
// smart quotes, subscripts and superscripts.
#include <gtest/gtest.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/text/linebreak.h"
#include "orvel-library/text/script.h"
#include "orvel-library/text/smallcaps.h"
#include "orvel-library/text/smartquote.h"
#include "text_fixtures.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::em;
// Each call builds a new piece of content around the text "x", which the tests expect to see
// printed as `[x]`.
Value text_elements_body() { return text_element_content(Str("x")); }
DecoOffset deco_offset(Length l) { return DecoOffset{l}; }

// The constructed element's fields as "name=repr" read through no styles,
// and "+N" for N arguments left over; or the error.
template <class E>
std::string construct_outcome(Args args) {
  // `args` is this function's own copy, and `construct` works on it in place. What remains in
  // `items` afterwards is what the element did not take, which the "+N" at the end reports.
  EngineContext engine;
  const ElementRecord& r = element_record<E>();
  auto made = r.construct(engine, args);
  if (!made) return diag_text(made.error());
  std::string out;
  const StyleChain none;
  // The empty chain means a value can come from the element itself or from the field's default. A
  // small-capitals element built without `all` therefore prints `all=false`, and "-" marks a field
  // for which neither source gives a value.
  for (const FieldRecord& f : r.fields) {
    if (!out.empty()) out += " ";
    auto v = f.get_or_style(*made->as_content().header, none);
    out += std::string(f.name) + "=" + (v ? repr_string(*v) : "-");
  }
  if (!args.items.empty()) out += " +" + std::to_string(args.items.size());
  return out;
}

// Gives the built element itself for tests that read fields or compare hashes. Unlike
// `construct_outcome`, it says nothing about arguments left over, so pass only ones the element
// takes. The check stands before the dereference because a failed result holds no value.
template <class E>
Value text_elements_construct(Args args) {
  EngineContext engine;
  auto made = element_record<E>().construct(engine, args);
  support::expect(made.ok(), "the element constructs");
  return *made;
}

// Runs the element's set rule and returns the styles it yields. The tests expect one style per
// setting given, so no arguments give an empty list. No body is needed here, although constructing
// the same element may require one.
template <class E>
Styles text_elements_set_rule(Args args) {
  EngineContext engine;
  auto styles = element_record<E>().set(engine, args);
  support::expect(styles.ok(), "the set rule applies");
  return *styles;
}

TEST(Linebreak, JustifyAloneAndNoBody) {
  EXPECT_EQ(construct_outcome<LinebreakElem>(make_args({})), "justify=false");
  EXPECT_EQ(construct_outcome<LinebreakElem>(make_args({{"justify", Value::boolean(true)}})),
            "justify=true");
  // Content is not taken: the caller rejects it as an unexpected argument.
  EXPECT_EQ(construct_outcome<LinebreakElem>(make_args({{nullptr, text_elements_body()}})), "justify=false +1");
  // The number after "@" is the span of the argument at fault. In these tests it is 10 plus the
  // argument's position, so the first argument reports 10 and the fourth reports 13.
  EXPECT_EQ(construct_outcome<LinebreakElem>(make_args({{"justify", Value::integer(1)}})),
            "error: expected boolean, found integer @10");
  // A set rule records what was given and not the defaults: leaving `justify` out yields no style,
  // while naming it yields one.
  EXPECT_EQ(text_elements_set_rule<LinebreakElem>(make_args({})).size(), 0u);
  EXPECT_EQ(text_elements_set_rule<LinebreakElem>(make_args({{"justify", Value::boolean(true)}})).size(), 1u);
  const ElementRecord& r = element_record<LinebreakElem>();
  EXPECT_EQ(r.capabilities, CapabilitySet{});
  // Field ids are positions in the record, so the sole setting is 0. Asking for `body` gives no id
  // because a line break has no such field.
  EXPECT_EQ(r.field_id("justify"), std::optional<uint8_t>(0));
  EXPECT_EQ(r.field_id("body"), std::nullopt);
}

// Follows the three states of `all`: unset, explicitly false and explicitly true. Unset and false
// look the same until a set rule is in force, so the test compares both their hashes and their
// resolved modes.
TEST(Smallcaps, AllUnsetFalseAndTrue) {
  EXPECT_EQ(construct_outcome<SmallcapsElem>(make_args({{nullptr, text_elements_body()}})), "all=false body=[x]");
  // A missing required argument has no span of its own, so the error carries 100 in place of an
  // argument's 10 or above.
  EXPECT_EQ(construct_outcome<SmallcapsElem>(make_args({})), "error: missing argument: body @100");
  EXPECT_EQ(construct_outcome<SmallcapsElem>(make_args({{"all", str("yes")}, {nullptr, text_elements_body()}})),
            "error: expected boolean, found string @10");

  const Value unset = text_elements_construct<SmallcapsElem>(make_args({{nullptr, text_elements_body()}}));
  const Value off = text_elements_construct<SmallcapsElem>(make_args({{"all", Value::boolean(false)}, {nullptr, text_elements_body()}}));
  const Value on = text_elements_construct<SmallcapsElem>(make_args({{"all", Value::boolean(true)}, {nullptr, text_elements_body()}}));
  // Unset and false resolve to the same mode without styles, but they must not hash alike. If they
  // did, anything keyed by the hash would treat them as equal although a set rule changes one and
  // not the other.
  EXPECT_NE(hash128_of(unset), hash128_of(off));
  EXPECT_NE(hash128_of(off), hash128_of(on));

  // The cast to `SmallcapsElem` is not checked at run time. It holds because the values passed in
  // were constructed from that element's record.
  auto mode = [](const Value& v, const StyleChain& chain) {
    return smallcaps_mode(static_cast<const SmallcapsElem&>(*v.as_content().header), chain);
  };
  const StyleChain none;
  EXPECT_EQ(mode(unset, none), Smallcaps::Minuscules);
  EXPECT_EQ(mode(off, none), Smallcaps::Minuscules);
  EXPECT_EQ(mode(on, none), Smallcaps::All);
  // A set rule reaches the elements that leave `all` unset.
  const Styles all = text_elements_set_rule<SmallcapsElem>(make_args({{"all", Value::boolean(true)}}));
  const StyleChain chain(all);
  // The element's own value goes before the chain. With `all` set to true by the rule, `unset`
  // turns to `All`, while `off` keeps its explicit false and stays at `Minuscules`.
  EXPECT_EQ(mode(unset, chain), Smallcaps::All);
  EXPECT_EQ(mode(off, chain), Smallcaps::Minuscules);
  EXPECT_EQ(element_record<SmallcapsElem>().capabilities, CapabilitySet{});
}

// Covers the accepted shapes of `quotes`. A string is split into exactly two user-perceived
// characters, while an array supplies two whole strings, so "<<" can be one quote there. A
// dictionary sets `double` and `single` separately, each taking a string, an array or auto. An
// auto entry is dropped from the result, and the result prints `double` first whatever the order
// given.
TEST(SmartQuote, CustomQuotesAndTheirErrors) {
  struct Case {
    Value quotes;
    const char* expected;
  } cases[] = {
      {str("()"), "(double: (\"(\", \")\"))"},
      {str("«»"), "(double: (\"«\", \"»\"))"},
      // A base and its combining mark are one character.
      {str("e\u0301f"), "(double: (\"e\\u{301}\", \"f\"))"},
      {str("abc"), "error: expected 2 characters, found 3 characters @13"},
      {str("a"), "error: expected 2 characters, found 1 character @13"},
      {str(""), "error: expected 2 characters, found 0 character @13"},
      {array({str("a")}), "error: expected 2 quotes, found 1 quote @13"},
      {array({str("a"), str("b"), str("c")}), "error: expected 2 quotes, found 3 quotes @13"},
      {array({str("<<"), str(">>")}), "(double: (\"<<\", \">>\"))"},
      {array({str("<"), Value::integer(1)}), "error: expected string, found integer @13"},
      {dict({{"triple", str("ab")}}),
       "error: unexpected key \"triple\", valid keys are \"double\" and \"single\" @13"},
      {dict({{"double", Value::auto_()}, {"single", array({str("<"), str(">")})}}),
       "(single: (\"<\", \">\"))"},
      {dict({{"single", str("‹›")}, {"double", str("«»")}}),
       "(double: (\"«\", \"»\"), single: (\"‹\", \"›\"))"},
      {dict({{"double", Value::integer(1)}}),
       "error: expected array, string, or auto, found integer @13"},
      {dict({}), "(:)"},
      {Value::integer(1), "error: expected dictionary, array, string, or auto, found integer @13"},
      {Value::auto_(), "auto"},
  };
  for (const Case& c : cases) {
    // The three booleans come first so that `quotes` is the fourth argument, which makes each cast
    // error in the table report 13.
    auto args = make_args({{"double", Value::boolean(false)},
                           {"enabled", Value::boolean(true)},
                           {"alternative", Value::boolean(true)},
                           {"quotes", c.quotes}});
    std::string got = construct_outcome<SmartQuoteElem>(args);
    // `quotes` is the last field printed, so cutting after the seven characters of "quotes="
    // leaves its value alone. Error texts do not contain that marker and are compared whole.
    const size_t at = got.find("quotes=");
    if (at != std::string::npos) got = got.substr(at + 7);
    EXPECT_EQ(got, c.expected) << repr_string(c.quotes);
  }
}

TEST(SmartQuote, FieldsDefaultsPlainTextAndHashes) {
  EXPECT_EQ(construct_outcome<SmartQuoteElem>(make_args({})),
            "double=true enabled=true alternative=false quotes=auto");
  // Only the last `quotes` is cast.
  EXPECT_EQ(construct_outcome<SmartQuoteElem>(
                make_args({{"quotes", Value::integer(1)}, {"quotes", str("<>")}})),
            "double=true enabled=true alternative=false quotes=(double: (\"<\", \">\"))");
  EXPECT_EQ(construct_outcome<SmartQuoteElem>(make_args({{nullptr, str("x")}})),
            "double=true enabled=true alternative=false quotes=auto +1");

  const Value unset = text_elements_construct<SmartQuoteElem>(make_args({}));
  const Value on = text_elements_construct<SmartQuoteElem>(make_args({{"double", Value::boolean(true)}}));
  const Value off = text_elements_construct<SmartQuoteElem>(make_args({{"double", Value::boolean(false)}}));
  // Leaving `double` out and setting it to true read the same without styles, yet the hashes
  // differ because the first can still be changed by a set rule.
  EXPECT_NE(hash128_of(unset), hash128_of(on));
  std::string plain;
  // The calls append to one string in the order unset, on, off. The first two add a double quote
  // each and the last adds a single quote, which gives the three characters expected below.
  for (const Value* v : {&unset, &on, &off}) smartquote_plain_text(v->as_content(), plain);
  EXPECT_EQ(plain, "\"\"'");

  const Styles styles = text_elements_set_rule<SmartQuoteElem>(
      make_args({{"quotes", str("()")}, {"alternative", Value::boolean(true)}}));
  // Styles come out in field order, not argument order. `quotes` is passed first, but
  // `alternative` is field 2 and so precedes `quotes`, which is field 3.
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[0].property()->field, 2);
  EXPECT_EQ(styles[1].property()->field, 3);
  const StyleChain chain(styles);
  // Index 3 matches the field id checked above. `unset` has no `quotes` of its own, so the read
  // goes on to the chain and finds the value from the set rule.
  const FieldRecord& quotes = element_record<SmartQuoteElem>().fields[3];
  EXPECT_EQ(repr_string(*quotes.get_or_style(*unset.as_content().header, chain)),
            "(double: (\"(\", \")\"))");
  EXPECT_EQ(element_record<SmartQuoteElem>().capabilities,
            CapabilitySet{Capability::PlainText});
}

// Both script elements share the same fields, defaults and casts. Lengths print in the unit they
// were given, em or pt, because nothing is resolved against a font size at this stage. The body is
// found although it follows the named arguments.
TEST(Script, FieldsDefaultsAndErrors) {
  EXPECT_EQ(construct_outcome<SubElem>(make_args({{nullptr, text_elements_body()}})),
            "typographic=true baseline=auto size=auto body=[x]");
  EXPECT_EQ(construct_outcome<SuperElem>(
                make_args({{"baseline", em(-0.4)}, {"size", pt(6)}, {nullptr, text_elements_body()}})),
            "typographic=true baseline=-0.4em size=6pt body=[x]");
  EXPECT_EQ(construct_outcome<SubElem>(make_args({{"size", str("x")}, {nullptr, text_elements_body()}})),
            "error: expected length or auto, found string @10");
  EXPECT_EQ(construct_outcome<SubElem>(make_args({{"baseline", str("x")}, {nullptr, text_elements_body()}})),
            "error: expected length or auto, found string @10");
  EXPECT_EQ(construct_outcome<SubElem>(make_args({})), "error: missing argument: body @100");
  EXPECT_EQ(element_record<SubElem>().capabilities, CapabilitySet{Capability::Tagged});
  EXPECT_EQ(element_record<SuperElem>().capabilities, CapabilitySet{Capability::Tagged});
}

// A length has an absolute part and an em part. The expected result is absolute part divided by
// font size, plus the em part; for the baseline the sign is then flipped. At 10pt, a baseline of
// 1pt + 0.1em becomes -(0.1 + 0.1) = -0.2, and a size of 6pt becomes 0.6. Auto stays without a
// value.
TEST(Script, SettingsInEmOfTheTextSize) {
  // `shift_settings` takes the font size as a bare number, so it must be in the unit in which
  // `Length` keeps its absolute part. Reading `abs` from a 10pt length ensures that.
  const double ten = Length::pt(10).abs;
  struct Case {
    DecoOffset baseline;
    SmartTextSize size;
    double font_size;
    std::optional<double> shift, scale;
  } cases[] = {
      {DecoOffset{}, SmartTextSize::auto_(), ten, std::nullopt, std::nullopt},
      // 2pt down at 10pt is an upward shift of -0.2em.
      {deco_offset(Length::pt(2)), SmartTextSize::of({Length::pt(6)}), ten, -0.2, 0.6},
      {deco_offset(Length{0, -0.4}), SmartTextSize::of({Length{0, 0.6}}), ten, 0.4, 0.6},
      {deco_offset(Length{Length::pt(1).abs, 0.1}), SmartTextSize::auto_(), ten, -0.2,
       std::nullopt},
      // A zero font size leaves only the em parts.
      {deco_offset(Length{Length::pt(3).abs, 0.5}), SmartTextSize::of({Length::pt(6)}), 0,
       -0.5, 0.0},
  };
  for (const Case& c : cases) {
    const ShiftSettings s = shift_settings(false, c.baseline, c.size, ShiftKind::Super, c.font_size);
    // Presence is asserted before the values are read, since dereferencing an empty optional is
    // undefined. The same guard stands before the size.
    ASSERT_EQ(s.shift.has_value(), c.shift.has_value());
    if (c.shift) {
      // The quotient is a floating-point result, so it is compared within a tolerance and not for
      // equality.
      EXPECT_NEAR(*s.shift, *c.shift, 1e-12);
    }
    ASSERT_EQ(s.size.has_value(), c.scale.has_value());
    if (c.scale) {
      EXPECT_NEAR(*s.size, *c.scale, 1e-12);
    }
    EXPECT_FALSE(s.typographic);
    EXPECT_EQ(s.kind, ShiftKind::Super);
  }
}

TEST(Script, TheRuleSetsTheInnermostShiftOnly) {
  const Value sup = text_elements_construct<SuperElem>(make_args({{nullptr, text_elements_body()}}));
  const Value sub = text_elements_construct<SubElem>(make_args({{"typographic", Value::boolean(false)}, {nullptr, text_elements_body()}}));
  // The rule belongs to the subscript element alone. The superscript is resolved through the same
  // chain below and must still report no shift.
  const Styles big = text_elements_set_rule<SubElem>(make_args({{"baseline", pt(2)}}));
  TextStyles size;
  size.with(text_field::kSize, TextSize{Length::pt(10)});
  const StyleChain sized(size.list());
  // The rule is linked inside the text size, so one chain supplies both the 2pt baseline and the
  // 10pt size needed to turn it into em.
  const StyleChain chain = sized.chain(big);

  const ShiftSettings outer =
      resolve_shift_settings(static_cast<const SuperElem&>(*sup.as_content().header), chain);
  const ShiftSettings inner =
      resolve_shift_settings(static_cast<const SubElem&>(*sub.as_content().header), chain);
  EXPECT_EQ(outer, (ShiftSettings{true, std::nullopt, std::nullopt, ShiftKind::Super}));
  ASSERT_TRUE(inner.shift.has_value());
  // 2pt divided by 10pt is 0.2, negated because a positive baseline moves the text down.
  EXPECT_NEAR(*inner.shift, -0.2, 1e-12);
  EXPECT_FALSE(inner.typographic);

  // A subscript inside a superscript: the run sees the subscript alone.
  const Value styled = apply_script_shift(apply_script_shift(text_elements_body(), inner), outer);
  // Applying a shift wraps the content in a `StyledElem`, which is what makes this unchecked cast
  // valid. The second application adds to the existing style list and does not nest another
  // wrapper, hence the two entries.
  const auto& outer_styles = static_cast<const StyledElem&>(*styled.as_content().header);
  ASSERT_EQ(outer_styles.styles.v.as_styles().size(), 2u);
  const StyleChain run(outer_styles.styles.v.as_styles());
  // The two shifts are not added together: the lookup returns the inner one whole, including its
  // `typographic` value of false. A chain without any shift gives no value.
  EXPECT_EQ(text_script_shift_in(run), inner);
  EXPECT_EQ(text_script_shift_in(StyleChain()), std::nullopt);
}

}  // namespace
