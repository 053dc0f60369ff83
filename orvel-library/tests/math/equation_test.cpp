// Equations: their casts and read-back values, show styles, derived
// supplement and locale, and the answers counters, references and
// outlines read.
#include "orvel-library/math/equation.h"

#include <gtest/gtest.h>

#include "../foundations/lambdas.h"
#include "../foundations/native_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/counter.h"
#include "orvel-library/layout/align_elem.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/text/font_props.h"
#include "orvel-library/text/text_elem.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using orvel::library::testing::fn1;
using orvel::library::testing::lambda_engine;

namespace {

using NamedArg = std::pair<const char*, Value>;  // no name: positional

Value equation_body() { return text_element_content(Str("x")); }

// Builds an equation through the element's constructor, so the arguments pass the same casts as in
// a call. A failure is recorded with EXPECT, because ASSERT cannot be used in a function that
// returns a value; the caller then gets an empty Value.
Value equation(std::initializer_list<NamedArg> items) {
  EngineContext engine;
  Args args = orvel::library::testing::make_args(items);
  auto e = element_record<EquationElem>().construct(engine, args);
  EXPECT_TRUE(e.ok()) << (e ? "" : e.error()[0].message.str());
  return e ? *e : Value();
}

// The result holds a property only for the fields named in items. No body is needed here, unlike
// in construct, and a failed cast is recorded and yields empty styles.
Styles equation_set_rule(std::initializer_list<NamedArg> items) {
  EngineContext engine;
  Args args = orvel::library::testing::make_args(items);
  auto styles = element_record<EquationElem>().set(engine, args);
  EXPECT_TRUE(styles.ok());
  return styles ? *styles : Styles();
}

// Unchecked cast: v must hold an equation, and the reference is good only as long as that content
// lives.
const EquationElem& as_equation(const Value& v) {
  return static_cast<const EquationElem&>(*v.as_content().header);
}

using orvel::library::testing::plain_text_of;

// What realization does first: unset fields filled from the chain.
Value materialized(Value eq, const StyleChain& chain) {
  // The counter and outline functions tested below receive content without a style chain, so a
  // value that comes from a set rule must be written into the fields first.
  for (const FieldRecord& f : element_record<EquationElem>().fields) f.materialize(eq, chain);
  return eq;
}

const OutlinableOps& equation_outline_ops() {
  // Dereferenced without a null check, which relies on the equation record having the Outlinable
  // capability.
  return *element_record<EquationElem>().capability<OutlinableOps>();
}

// Any text other than left or bottom gives right + top, so a new case in the table below needs its
// own branch here.
Alignment equation_align(const char* text) {
  if (std::string_view(text) == "left") return Alignment::horizontal(HorizontalAlignment::Left);
  if (std::string_view(text) == "bottom") return Alignment::vertical(VerticalAlignment::Bottom);
  return Alignment::both(HorizontalAlignment::Right, VerticalAlignment::Top);
}

}  // namespace

TEST(Equation, NumberAlignReadsBackAsAnAlignment) {
  struct Case {
    const char* given;
    const char* read_back;
    const char* debug;
  };
  // One case for each form an alignment can take: horizontal only, vertical only, and both. The
  // debug text shows that the stored value keeps the form it was given and does not fill in the
  // other axis.
  for (const Case& c : {Case{"left", "left", "H(Left)"}, Case{"bottom", "bottom", "V(Bottom)"},
                        Case{"right + top", "right + top", "Both(Right, Top)"}}) {
    Value eq = equation({{"number-align", alignment_into_value(equation_align(c.given))}, {nullptr, equation_body()}});
    // Index 2 is number-align; the field order test below pins these positions.
    auto back = element_record<EquationElem>().fields[2].get(*eq.as_content().header);
    ASSERT_TRUE(back);
    EXPECT_EQ(repr_string(*back), c.read_back);
    EXPECT_EQ(FieldType<math::NumberAlignment>::debug(*as_equation(eq).number_align), c.debug);
  }
  // Of two number-align arguments the last wins, but an invalid first one
  // fails the call all the same.
  Value twice = equation({{"number-align", alignment_into_value(equation_align("left"))},
                          {"number-align", alignment_into_value(equation_align("bottom"))},
                          {nullptr, equation_body()}});
  EXPECT_EQ(FieldType<math::NumberAlignment>::debug(*as_equation(twice).number_align), "V(Bottom)");
  EngineContext engine;
  Args args = orvel::library::testing::make_args(
      {{"number-align", alignment_into_value(Alignment::horizontal(HorizontalAlignment::Center))},
       {"number-align", alignment_into_value(equation_align("left"))},
       {nullptr, equation_body()}});
  // Calls construct directly because the equation helper treats any failure as a test failure. The
  // refused value is center, which is horizontal but not among the four the message lists.
  auto failed = element_record<EquationElem>().construct(engine, args);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error()[0].message.str(),
            "expected `start`, `left`, `right`, or `end`, found center");
  // Unset, the default: end + horizon.
  Value plain_eq = equation({{nullptr, equation_body()}});
  // The field is unset and the chain is empty, so neither can supply a value and the default is
  // all that remains.
  auto styled = element_record<EquationElem>().fields[2].get_or_style(*plain_eq.as_content().header,
                                                                      StyleChain());
  ASSERT_TRUE(styled);
  EXPECT_EQ(repr_string(*styled), "end + horizon");
}

TEST(Equation, FieldsInOrderAndTheLocaleUnknownToLookup) {
  const ElementRecord& rec = element_record<EquationElem>();
  // The position in this array is the field's index. Other tests here address fields by number, so
  // reordering the fields breaks them as well.
  const char* names[] = {"block", "numbering", "number-align", "supplement", "alt", "body"};
  ASSERT_EQ(rec.fields.size(), 6u);
  for (uint8_t i = 0; i < 6; ++i) EXPECT_EQ(rec.field_id(names[i]), i) << names[i];
  // The element does carry a locale, which deriving fills in, but it cannot be reached by name and
  // is not counted among the six fields.
  EXPECT_FALSE(rec.field_id("locale"));
  EXPECT_FALSE(rec.has(Capability::MathOnly));
  for (Capability c : {Capability::Locatable, Capability::Tagged, Capability::ShowStyles,
                       Capability::DeriveFields, Capability::Counted, Capability::Referenceable,
                       Capability::Outlinable})
    EXPECT_TRUE(rec.has(c)) << static_cast<int>(c);
  EXPECT_EQ(rec.local_name(Lang{}, std::nullopt), "Equation");
  // The set rule writes fields 0 to 4 in order.
  Styles s = equation_set_rule({{"alt", Value::str(Str("sum"))}, {"block", Value::boolean(true)}});
  // The arguments came as alt, then block, but the styles come out as field 0 (block), then field
  // 4 (alt). Fields not named in the rule get no entry.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].property()->field, 0);
  EXPECT_EQ(s[1].property()->field, 4);
}

TEST(Equation, NumberingFieldsCompareUnsetNoneAndPatterns) {
  // Without a value the argument is left out of the call altogether, which is not the same as
  // passing none; the table relies on that difference.
  auto with = [](std::optional<Value> numbering) {
    return numbering ? equation({{"numbering", *numbering}, {nullptr, equation_body()}})
                     : equation({{nullptr, equation_body()}});
  };
  // Returns an optional so that patterns fit the same columns as std::nullopt and none.
  auto str = [](const char* s) { return std::optional<Value>(Value::str(Str(s))); };
  Value fn = fn1([](const Value&) { return Value::none(); });
  struct Case {
    std::optional<Value> a, b;
    bool equal;
  };
  // Unset equals unset and none equals none, but unset and none differ: an unset field still takes
  // its value from the styles, while none is a value of its own. A pattern never equals a function
  // in these rows, and patterns compare by their text.
  const Case cases[] = {
      {str("(1)"), str("(1)"), true},
      {str("1."), str("1)"), false},
      {str("(1)"), fn, false},
      {std::nullopt, std::nullopt, true},
      {std::nullopt, Value::none(), false},
      {Value::none(), Value::none(), true},
      {Value::none(), str("1"), false},
  };
  const FieldRecord& numbering = element_record<EquationElem>().fields[1];
  for (size_t i = 0; i < std::size(cases); ++i) {
    Value a = with(cases[i].a), b = with(cases[i].b);
    // Compares the numbering field alone, so the rest of the two elements has no part in the
    // result. The index printed on failure is the row in the table.
    EXPECT_EQ(numbering.eq(*a.as_content().header, *b.as_content().header), cases[i].equal) << i;
  }
  // The numbering in force is the innermost one, none without any.
  EXPECT_FALSE(math::equation_numbering_in(StyleChain()));
  Styles outer = equation_set_rule({{"numbering", Value::str(Str("1"))}});
  Styles inner = equation_set_rule({{"numbering", Value::str(Str("(i)"))}});
  // Chaining puts inner inside outer, so a lookup meets "(i)" before "1".
  StyleChain chain = StyleChain(outer).chain(inner);
  auto in_force = math::equation_numbering_in(chain);
  ASSERT_TRUE(in_force);
  EXPECT_EQ(repr_string(numbering_into_value(*in_force)), "\"(i)\"");
}

TEST(Equation, ShowStylesOfBlocksAndInlineEquations) {
  // The function takes the content and the chain around it, and returns the styles to apply inside
  // the equation.
  const auto& show = element_record<EquationElem>().capability<ShowStylesOps>()->show_styles;
  Value block = equation({{"block", Value::boolean(true)}, {nullptr, equation_body()}});
  Styles s = show(block.as_content(), StyleChain());
  // A block equation gets alignment, an unbreakable block, paragraph line numbering turned off,
  // the math size, the font weight and the font. The first four are checked by position, so their
  // order matters here.
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[0].property()->element, &element_record<AlignElem>());
  EXPECT_EQ(s[0].property()->value->debug(), "H(Center)");
  EXPECT_EQ(s[1].property()->element, &element_record<BlockElem>());
  EXPECT_EQ(s[1].property()->field, field_index<BlockElem>("breakable"));
  EXPECT_EQ(s[1].property()->value->debug(), "false");
  EXPECT_EQ(s[2].property()->element, &element_record<ParLine>());
  EXPECT_EQ(s[2].property()->value->debug(), "None");
  EXPECT_EQ(s[3].property()->field, kEquationMathSize);
  EXPECT_EQ(s[3].property()->value->debug(), "Display");
  // Weight and font are looked up through a chain made of these styles, so the test does not
  // depend on where they stand in the list.
  StyleChain chain(s);
  EXPECT_EQ(text_property_in<FontWeight>(chain, text_field::kWeight)->v, 450);
  const FontList* font = text_property_in<FontList>(chain, text_field::kFont);
  // A null pointer would mean the font is not set in the chain, so it must stop the test before
  // the list is read.
  ASSERT_NE(font, nullptr);
  ASSERT_EQ(font->size(), 1u);
  EXPECT_EQ((*font)[0].name.view(), "latin modern math");
  EXPECT_FALSE((*font)[0].covers);

  // Inline: text size and no block entries; a set rule decides an unset block.
  Value unset = equation({{nullptr, equation_body()}});
  Styles inline_styles = show(unset.as_content(), StyleChain());
  // Three of the six entries are left once the alignment, block and paragraph line ones are gone,
  // so the math size moves from index 3 to the front.
  ASSERT_EQ(inline_styles.size(), 3u);
  EXPECT_EQ(inline_styles[0].property()->value->debug(), "Text");
  Styles blocks = equation_set_rule({{"block", Value::boolean(true)}});
  // The same content as above, with its block field still unset, now yields the six entries
  // because the function resolves the field through the chain it is given.
  EXPECT_EQ(show(unset.as_content(), StyleChain(blocks)).size(), 6u);
}

// A document-wide font sits outside the equation's own styles, so the
// math font wins; a show rule's styles sit inside and win over it.
TEST(Equation, ShowStylesHideDocumentFontsButNotShowRules) {
  const auto& show = element_record<EquationElem>().capability<ShowStylesOps>()->show_styles;
  FontList serif;
  serif.push_back(FontFamily{Str("libertinus serif"), std::nullopt});
  Styles document = {Style(text_property(text_field::kFont, serif))};
  Value eq = equation({{nullptr, equation_body()}});
  StyleChain outer(document);
  Styles own = show(eq.as_content(), outer);
  // The equation's own styles are added inside the document's, so the lookup reaches the math font
  // before the serif one.
  StyleChain inside = outer.chain(own);
  EXPECT_EQ((*text_property_in<FontList>(inside, text_field::kFont))[0].name.view(),
            "latin modern math");
  // The same serif list is reused as the show rule's styles, now innermost. The chain reads serif,
  // math, serif from the outside in, and the last one decides.
  StyleChain shown = inside.chain(document);
  EXPECT_EQ((*text_property_in<FontList>(shown, text_field::kFont))[0].name.view(),
            "libertinus serif");
}

TEST(Equation, DerivedSupplementAndLocale) {
  EngineContext engine = lambda_engine();
  // Derives into the value it is handed and reports failure through its result, so each call is
  // asserted before the fields are read.
  const auto& derive = element_record<EquationElem>().capability<DeriveFieldsOps>()->derive_fields;
  // Stands in the place of the already formatted number that prefix joins to the supplement.
  Value numbers = text_element_content(Str("1"));

  Value plain_eq = equation({{nullptr, equation_body()}});
  // A second holder of the same content, taken before deriving, to show whether the change reaches
  // it.
  Value original = plain_eq;
  ASSERT_TRUE(derive(plain_eq, engine, StyleChain()).ok());
  EXPECT_EQ(plain_text_of(as_equation(plain_eq).supplement->v), "Equation");
  ASSERT_TRUE(as_equation(plain_eq).locale);
  EXPECT_EQ(as_equation(plain_eq).locale->lang, Lang{});
  EXPECT_FALSE(as_equation(original).supplement);  // the copy it came from stays
  // The supplement and the number are joined by a no-break space, U+00A0, so that a line break
  // cannot part them.
  EXPECT_EQ(plain_text_of(equation_outline_ops().prefix(plain_eq.as_content(), numbers)), "Equation\u00A01");

  Value none = equation({{"supplement", Value::none()}, {nullptr, equation_body()}});
  ASSERT_TRUE(derive(none, engine, StyleChain()).ok());
  // A supplement of none stays none and is not replaced by the localized name. The prefix is then
  // the number alone, with no space in front.
  EXPECT_TRUE(value_equal(equation_outline_ops().prefix(none.as_content(), numbers), numbers));

  // A supplement given in the call is kept as it is, and only the joining is done for it.
  Value given = equation({{"supplement", text_element_content(Str("Eq."))}, {nullptr, equation_body()}});
  ASSERT_TRUE(derive(given, engine, StyleChain()).ok());
  EXPECT_EQ(plain_text_of(equation_outline_ops().prefix(given.as_content(), numbers)), "Eq.\u00A01");

  // The language is set through the styles and not on the equation, so both the supplement and the
  // locale have to come from the chain passed to derive.
  Styles german = {Style(text_property(text_field::kLang, *cast_lang(Value::str(Str("de")))))};
  Value in_german = equation({{nullptr, equation_body()}});
  ASSERT_TRUE(derive(in_german, engine, StyleChain(german)).ok());
  EXPECT_EQ(plain_text_of(as_equation(in_german).supplement->v), "Gleichung");
  std::string debug = element_record<EquationElem>().debug(*in_german.as_content().header);
  // Only the start of the locale entry and the closing brace are compared, which leaves the text
  // of the language itself open. The entry appears here although lookup by name does not know the
  // field.
  EXPECT_NE(debug.find(", locale: Some(Locale { lang: "), std::string::npos) << debug;
  EXPECT_EQ(debug.substr(debug.size() - 2), " }");
}

TEST(Equation, OnlyNumberedBlocksAreCountedAndOutlined) {
  // The rule sets the numbering only, so whether an equation is a block is decided by each call
  // below.
  Styles numbered = equation_set_rule({{"numbering", Value::str(Str("(1)"))}});
  StyleChain chain(numbered);
  const CountedOps& counted = *element_record<EquationElem>().capability<CountedOps>();
  // The call gives no numbering; filling the fields from the chain puts "(1)" into the element,
  // where the counter can see it.
  Value block = materialized(equation({{"block", Value::boolean(true)}, {nullptr, equation_body()}}), chain);
  auto update = counted.counter_update(block.as_content());
  ASSERT_TRUE(update);
  EXPECT_EQ(update->kind, CounterUpdate::Kind::Step);
  // A counted equation advances its counter by a step at level 1, the outermost level, and does
  // not set it to a value.
  EXPECT_EQ(update->level, 1u);
  EXPECT_TRUE(equation_outline_ops().outlined(block.as_content()));
  EXPECT_EQ(equation_outline_ops().level(block.as_content()), 1u);
  // The outline gets empty content as the body, not the formula itself.
  EXPECT_TRUE(value_equal(equation_outline_ops().body(block.as_content()), empty_content()));
  // The counter is keyed by the element, so numbered equations share one counter whatever their
  // numbering pattern.
  EXPECT_EQ(counter_repr(equation_outline_ops().referenceable.counter(block.as_content()).key()),
            "counter(equation)");
  EXPECT_TRUE(equation_outline_ops().referenceable.numbering(block.as_content()));

  // The same numbering is in force as for the block above, so the block flag alone makes the
  // difference.
  Value inline_eq = materialized(equation({{"block", Value::boolean(false)}, {nullptr, equation_body()}}), chain);
  EXPECT_FALSE(counted.counter_update(inline_eq.as_content()));
  EXPECT_FALSE(equation_outline_ops().outlined(inline_eq.as_content()));
  // The opposite case: a block, but filled from an empty chain, so its numbering stays none.
  Value unnumbered = materialized(equation({{"block", Value::boolean(true)}, {nullptr, equation_body()}}),
                                  StyleChain());
  EXPECT_FALSE(counted.counter_update(unnumbered.as_content()));
  EXPECT_FALSE(equation_outline_ops().referenceable.numbering(unnumbered.as_content()));
}
