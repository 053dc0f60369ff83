// The paragraph element and paragraph-line numbering: casts, folding and
// the reads through style chains.
#include <gtest/gtest.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/debug_value.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/model/par.h"
#include "orvel-library/model/par_line.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;

namespace {

using orvel::library::testing::pt;
using orvel::library::testing::em;
using orvel::library::testing::pct;
// Takes the ratio in percent and the length in points, so par_rel(90, 1) is the ratio 0.9 plus
// 1pt. Setting both parts lets a case pass the ratio check and still fail the one on the length.
Value par_rel(double percent, double points) {
  return Value::relative(Rel{Length::pt(points), Ratio{percent / 100}});
}

using orvel::library::testing::dict;
// Builds the dictionary without checking either bound. Wrong signs and types therefore reach the
// set rule, which is where the tests expect them to be refused.
Value limits(Value min, Value max) { return dict({{"min", min}, {"max", max}}); }

// Holds exactly one named argument, so an error from the set rule can be put down to that one
// field.
Args named(const char* name, Value v) {
  Args args;
  args.push_named(Str(name), std::move(v));
  return args;
}

// The set rule's error text, or "" when it succeeds.
std::string set_error(const ElementRecord& rec, Args args) {
  EngineContext engine;
  auto styles = rec.set(engine, args);
  // Looks at the first diagnostic only. Tests that expect success compare with the empty string,
  // and tests that expect failure compare with the whole message.
  return styles ? "" : styles.error()[0].message.str();
}
Styles set_ok(const ElementRecord& rec, Args args) {
  EngineContext engine;
  auto styles = rec.set(engine, args);
  // Has to be EXPECT, because the ASSERT macros of GoogleTest return without a value and so don't
  // compile in a function that returns Styles. After a failure the test goes on with empty styles.
  EXPECT_TRUE(styles.ok()) << (styles ? "" : styles.error()[0].message.str());
  return styles ? *styles : Styles();
}

// Reads through the chain alone, with no element taking part, and gives the value as repr text.
// The field name must exist in the record, since the looked-up id is dereferenced without a check.
// "unset" stands for a field that yields no value at all.
std::string read(const ElementRecord& rec, const char* field, const StyleChain& chain) {
  auto v = rec.fields[*rec.field_id(field)].get_from_styles(chain);
  return v ? repr_string(*v) : "unset";
}

}  // namespace

// Sets one entry on each of two chain links and expects both to survive. A fold that replaced the
// whole dictionary would lose the outer tracking as soon as the inner rule sets spacing.
TEST(Par, JustificationLimitsFoldPerEntry) {
  const ElementRecord& par = element_record<ParElem>();
  StyleChain empty;
  EXPECT_EQ(read(par, "justification-limits", empty),
            "(\n  spacing: (min: 66.67% + 0pt, max: 150% + 0pt),\n  tracking: (min: 0pt, max: 0pt),\n)");
  JustificationLimits defaults = justification_limits_in(empty);
  // The repr above rounds to 66.67%, so only this exact comparison shows that the stored default
  // is 2/3 and not a rounded decimal.
  EXPECT_EQ(defaults.spacing->min.ratio.v, 2.0 / 3.0);

  Styles tracking = set_ok(par, named("justification-limits",
                                      dict({{"tracking", limits(em(-0.01), em(0.02))}})));
  StyleChain outer(tracking);
  // Only tracking was set, so the spacing shown here still comes from the default.
  EXPECT_EQ(read(par, "justification-limits", outer),
            "(\n  spacing: (min: 66.67% + 0pt, max: 150% + 0pt),\n  tracking: (min: -0.01em, max: 0.02em),\n)");
  Styles spacing = set_ok(par, named("justification-limits",
                                     dict({{"spacing", limits(pct(90), pct(120))}})));
  StyleChain both = outer.chain(spacing);
  JustificationLimits folded = justification_limits_in(both);
  // The inner rule gives the spacing maximum, 120% or 1.2, while the tracking maximum of 0.02em on
  // the next line comes from the outer rule.
  EXPECT_DOUBLE_EQ(folded.spacing->max.ratio.v, 1.2);
  EXPECT_DOUBLE_EQ(folded.tracking->max.em, 0.02);
  // An empty dictionary sets neither entry.
  Styles nothing = set_ok(par, named("justification-limits", dict({})));
  // The empty rule is now the innermost link, and 1.2 still shows through from the link outside
  // it.
  EXPECT_DOUBLE_EQ(justification_limits_in(both.chain(nothing)).spacing->max.ratio.v, 1.2);
}

TEST(Par, JustificationLimitsReportTheFirstFailure) {
  const ElementRecord& par = element_record<ParElem>();
  // For spacing the ratio is checked before the length: -1pt would be allowed as a minimum's
  // length, but its ratio is 0, so the ratio error is the one reported. Zero percent fails too, so
  // the bound is strict. With 90% + 1pt the ratio passes and the length fails, as a minimum may
  // not add length and a maximum may not take it away.
  struct Case {
    Value value;
    const char* error;
  } cases[] = {
      {dict({{"spacing", limits(pt(-1), pct(150))}}),
       "`min` value of `spacing` is invalid (ratio must be positive)"},
      {dict({{"spacing", limits(pct(0), pct(150))}}),
       "`min` value of `spacing` is invalid (ratio must be positive)"},
      {dict({{"spacing", limits(par_rel(90, 1), pct(150))}}),
       "`min` value of `spacing` is invalid (length must be negative or zero)"},
      {dict({{"spacing", limits(pct(90), par_rel(110, -1))}}),
       "`max` value of `spacing` is invalid (length must be positive or zero)"},
      {dict({{"tracking", limits(em(0.01), em(0.02))}}),
       "`min` value of `tracking` is invalid (length must be negative or zero)"},
      {dict({{"tracking", limits(pct(10), em(0.02))}}),
       "`min` value of `tracking` is invalid (expected length, found ratio)"},
      {dict({{"spacing", dict({{"min", pct(90)}})}}), "dictionary does not contain key \"max\""},
      {dict({{"spacing", dict({{"min", pct(90)}, {"max", pct(110)}, {"mid", pct(100)}})}}),
       "unexpected key \"mid\", valid keys are \"min\" and \"max\""},
      {dict({{"spacing", limits(pct(90), pct(110))}, {"kerning", pt(0)}}),
       "unexpected key \"kerning\", valid keys are \"spacing\" and \"tracking\""},
      {dict({{"spacing", pt(1)}}), "expected dictionary, found length"},
      {pt(1), "expected dictionary, found length"},
  };
  // The repr of the value is printed on failure, because the cases have no names to tell them
  // apart.
  for (const Case& c : cases)
    EXPECT_EQ(set_error(par, named("justification-limits", c.value)), c.error)
        << repr_string(c.value);
}

// Amount and the flag fold separately. The test goes from the defaults through one and two set
// rules to a value on the element itself.
TEST(Par, FirstLineIndentFoldsPerPart) {
  const ElementRecord& par = element_record<ParElem>();
  StyleChain empty;
  EXPECT_EQ(read(par, "first-line-indent", empty), "(amount: 0pt, all: false)");

  // Sets the flag alone, so the amount still reads as the default 0pt.
  Styles all_only = set_ok(par, named("first-line-indent", dict({{"all", Value::boolean(true)}})));
  StyleChain a(all_only);
  EXPECT_EQ(read(par, "first-line-indent", a), "(amount: 0pt, all: true)");

  Styles dict_rule = set_ok(
      par, named("first-line-indent", dict({{"amount", em(1)}, {"all", Value::boolean(true)}})));
  // A bare length stands for the amount only. It says nothing about the flag, which must come from
  // the dictionary rule outside it.
  Styles length_rule = set_ok(par, named("first-line-indent", em(2)));
  StyleChain outer(dict_rule);
  StyleChain inner = outer.chain(length_rule);
  FirstLineIndent folded = par_first_line_indent_in(inner);
  // The inner 2em wins over the outer 1em, and the flag stays true from the outer rule.
  EXPECT_EQ(folded.amount->em, 2);
  EXPECT_EQ(folded.all, true);

  // The element's own value folds over the chain's.
  ParElem p;
  p.body = {empty_content()};
  // The amount is left unset and the flag is explicitly false. An explicit false must override the
  // chain's true and not count as unset, while the missing amount is filled with the chain's 2em.
  p.first_line_indent = FirstLineIndent{std::nullopt, false};
  FirstLineIndent own = *field_get_or_style<&ParElem::first_line_indent>(p, inner);
  EXPECT_EQ(own.amount->em, 2);
  EXPECT_EQ(own.all, false);

  // An integer isn't converted to a boolean, so 1 is refused and not read as true.
  EXPECT_EQ(set_error(par, named("first-line-indent", dict({{"all", Value::integer(1)}}))),
            "expected boolean, found integer");
  EXPECT_EQ(set_error(par, named("first-line-indent", Value::str(Str("wide")))),
            "expected length or dictionary, found string");
  EXPECT_EQ(set_error(par, named("first-line-indent", dict({{"size", pt(1)}}))),
            "unexpected key \"size\", valid keys are \"amount\" and \"all\"");
}

TEST(Par, FieldsConstructionAndLinebreaks) {
  const ElementRecord& par = element_record<ParElem>();
  ASSERT_EQ(par.fields.size(), 8u);
  // Fields are found by position, with the body last at index 7. Adding or moving a field changes
  // this check and the count above.
  EXPECT_EQ(par.fields[7].name, "body");
  EXPECT_TRUE(par.has(Capability::Locatable) && par.has(Capability::Tagged));
  StyleChain empty;
  EXPECT_EQ(read(par, "leading", empty), "0.65em");
  EXPECT_EQ(read(par, "spacing", empty), "1.2em");
  EXPECT_EQ(read(par, "justify", empty), "false");
  EXPECT_EQ(read(par, "linebreaks", empty), "auto");
  EXPECT_EQ(read(par, "hanging-indent", empty), "0pt");

  EXPECT_EQ(set_error(par, named("linebreaks", Value::str(Str("fast")))),
            "expected \"simple\", \"optimized\", or auto");
  Styles optimized = set_ok(par, named("linebreaks", Value::str(Str("optimized"))));
  StyleChain o(optimized);
  // The chosen name reads back as a quoted string, whereas the default above is the bare value
  // auto.
  EXPECT_EQ(read(par, "linebreaks", o), "\"optimized\"");
  // Negative leading is accepted; the sign checks belong to the justification limits.
  EXPECT_EQ(set_error(par, named("leading", pt(-2))), "");

  EngineContext engine;
  Args no_body;
  // The result is kept in a variable so that its failure can be asserted before the error list is
  // read.
  auto missing = par.construct(engine, no_body);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error()[0].message.view(), "missing argument: body");

  ASSERT_NE(par.scope, nullptr);
  const Binding* line = par.scope()->bindings.find("line");
  ASSERT_NE(line, nullptr);
  // Compares record addresses: the function bound as "line" in the paragraph's scope must lead to
  // the very record that element_record gives for ParLine.
  EXPECT_EQ(line->value.as_func().element(), &element_record<ParLine>());
}

// A paragraph break carries nothing: no fields, no styles, and labels pass
// over it to what precedes.
TEST(Parbreak, CarriesNothing) {
  const ElementRecord& rec = element_record<ParbreakElem>();
  EXPECT_EQ(rec.name, "parbreak");
  EXPECT_EQ(rec.title, "Paragraph Break");
  EXPECT_TRUE(rec.fields.empty());
  // Compares the whole set, so gaining any further capability fails the test, not just losing this
  // one.
  EXPECT_EQ(rec.capabilities, CapabilitySet{Capability::LabelSkipped});
  EngineContext engine;
  Args none;
  auto made = rec.construct(engine, none);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(debug_string(*made), "ParbreakElem");
  // The shared instance must look the same as a freshly constructed one.
  EXPECT_EQ(debug_string(shared_parbreak_content()), "ParbreakElem");
  Args empty;
  auto set = rec.set(engine, empty);
  ASSERT_TRUE(set.ok());
  EXPECT_TRUE(set->empty());
}

TEST(ParLine, SettingsCastsAndReads) {
  const ElementRecord& line = element_record<ParLine>();
  StyleChain empty;
  EXPECT_EQ(read(line, "numbering", empty), "none");
  EXPECT_EQ(read(line, "number-align", empty), "auto");
  EXPECT_EQ(read(line, "number-margin", empty), "start");
  EXPECT_EQ(read(line, "number-clearance", empty), "auto");
  EXPECT_EQ(read(line, "numbering-scope", empty), "\"document\"");
  // With numbering at its default of none, the typed read gives an empty optional. The same read
  // holds a value once the set rule below is in the chain.
  EXPECT_FALSE(par_line_numbering_in(empty).has_value());

  Value right = alignment_into_value(Alignment::horizontal(HorizontalAlignment::Right));
  Value top = alignment_into_value(Alignment::vertical(VerticalAlignment::Top));
  Value center = alignment_into_value(Alignment::horizontal(HorizontalAlignment::Center));
  Value right_top =
      alignment_into_value(Alignment::both(HorizontalAlignment::Right, VerticalAlignment::Top));

  Args args;
  args.push_named(Str("numbering"), Value::str(Str("1")));
  args.push_named(Str("number-align"), right);
  args.push_named(Str("numbering-scope"), Value::str(Str("page")));
  Styles set = set_ok(line, args);
  // One style for each argument given; fields that weren't mentioned add no entry.
  ASSERT_EQ(set.size(), 3u);
  StyleChain chain(set);
  EXPECT_EQ(read(line, "numbering", chain), "\"1\"");
  EXPECT_EQ(read(line, "number-align", chain), "right");
  EXPECT_EQ(read(line, "numbering-scope", chain), "\"page\"");
  EXPECT_TRUE(par_line_numbering_in(chain).has_value());

  // Number-align takes a horizontal alignment or auto, so both a vertical one and a combined one
  // fail. Number-margin is narrower and refuses center and auto as well. The pattern "-" is a
  // string, so it passes the type check and fails only when parsed as a numbering.
  struct Case {
    const char* field;
    Value value;
    const char* error;
  } cases[] = {
      {"number-align", top, "expected `start`, `left`, `center`, `right`, or `end`, found top"},
      {"number-align", right_top,
       "expected `start`, `left`, `center`, `right`, or `end`, found right + top"},
      {"number-align", Value::str(Str("right")), "expected alignment or auto, found string"},
      {"number-margin", center, "expected `start`, `left`, `right`, or `end`, found center"},
      {"number-margin", Value::auto_(), "expected alignment, found auto"},
      {"number-clearance", Value::str(Str("wide")), "expected length or auto, found string"},
      {"numbering-scope", Value::str(Str("chapter")),
       "expected \"document\" or \"page\""},
      {"numbering", Value::str(Str("-")), "invalid numbering pattern"},
      {"numbering", Value::integer(1), "expected string, function, or none, found integer"},
  };
  for (const Case& c : cases) EXPECT_EQ(set_error(line, named(c.field, c.value)), c.error) << c.field;

  EngineContext engine;
  Args none;
  // Construction fails even with no arguments at all, so the error is about the element and not
  // its input. Its settings are reached through set rules, as above.
  auto made = line.construct(engine, none);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error()[0].message.view(), "cannot be constructed manually");
}
