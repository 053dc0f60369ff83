// The alphabet, slant and size functions: which equation property each
// sets, how settings layer, and the order their arguments are read in.
#include "orvel-library/math/style.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/math/delimiters.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/lr.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::text;

// The cast is unchecked, so v must hold a styled element; settings tests this with is_styled
// first. Only the outermost style list is returned.
const Styles& style_size_styles_of(const Value& v) {
  return static_cast<const StyledElem&>(*v.as_content().header).styles.v.as_styles();
}

// A failed call is recorded as a test failure and gives an empty Value, so the test runs on
// instead of reading a result that is not there.
Value style_size_call(const FunctionRecord& f, std::initializer_list<std::pair<const char*, Value>> items) {
  auto r = call_native(f, make_args(items));
  EXPECT_TRUE(r) << outcome(r);
  return r ? *r : Value();
}

// The equation properties of the outermost style list, in order, as
// "field=debug".
std::string settings(const Value& v) {
  if (!is_styled(v)) return "";
  std::string out;
  for (const Style& s : style_size_styles_of(v)) {
    const Property* p = s.property();
    // Skips entries that are not properties and properties of other elements. Records are compared
    // by address, as element_record returns a reference to the one record of its type.
    if (!p || p->element != &element_record<EquationElem>()) continue;
    if (!out.empty()) out += " ";
    out += std::to_string(p->field) + "=" + p->value->debug();
  }
  return out;
}

}  // namespace

// Field 7 holds the variant and field 10 the slant. Since settings prints each equation property
// of the list, a function that set a second one would fail the comparison.
TEST(MathStyleFunctions, EachSetsItsOneProperty) {
  struct Case {
    const FunctionRecord* f;
    const char* set;
  };
  const Case cases[] = {
      {&math_serif(), "7=Some(Plain)"},       {&math_sans(), "7=Some(SansSerif)"},
      {&math_cal(), "7=Some(Chancery)"},      {&math_scr(), "7=Some(Roundhand)"},
      {&math_frak(), "7=Some(Fraktur)"},      {&math_mono(), "7=Some(Monospace)"},
      {&math_bb(), "7=Some(DoubleStruck)"},   {&math_upright(), "10=Some(false)"},
      {&math_italic(), "10=Some(true)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(settings(style_size_call(*c.f, {{nullptr, text("x")}})), c.set) << c.f->name;
    EXPECT_EQ(run(*c.f, {}), "error: missing argument: body @100") << c.f->name;
    EXPECT_EQ(run(*c.f, {{nullptr, text("x")}, {nullptr, text("y")}}),
              "error: unexpected argument @21")
        << c.f->name;
  }
  EXPECT_EQ(FieldType<std::optional<MathVariant>>::debug(std::nullopt), "None");
}

TEST(MathStyleFunctions, SettingsLayerAsNestingSays) {
  // `upright` leaves the variant alone: bb inside upright keeps both.
  Value both = style_size_call(math_upright(), {{nullptr, style_size_call(math_bb(), {{nullptr, text("x")}})}});
  // settings reads a single style list, so seeing both entries shows that nested calls merge into
  // one list, with the outer setting in front of the inner one.
  EXPECT_EQ(settings(both), "10=Some(false) 7=Some(DoubleStruck)");
  StyleChain chain(style_size_styles_of(both));
  EXPECT_EQ(math_variant_in(chain), MathVariant::DoubleStruck);
  EXPECT_EQ(math_italic_in(chain), false);

  // `serif` inside `bb` sets the plain variant, so bb no longer applies.
  Value outer = style_size_call(math_bb(), {{nullptr, text("x")}});
  Value inner = style_size_call(math_serif(), {{nullptr, text("x")}});
  StyleChain outside(style_size_styles_of(outer));
  // MathVariant::Serif is the value whose debug form is Plain. It is a real setting, not the
  // absence of one, and that is how the inner list can override DoubleStruck from the outer chain.
  EXPECT_EQ(math_variant_in(outside.chain(style_size_styles_of(inner))), MathVariant::Serif);
  EXPECT_EQ(math_italic_in(outside), std::nullopt);
}

// Field 8 is cramped and field 6 the size. Cramped defaults to false for display and inline and to
// true for the two script sizes, and an argument overrides the default either way.
TEST(MathSizeFunctions, SetTheLevelWithCrampedInFront) {
  struct Case {
    const FunctionRecord* f;
    std::initializer_list<std::pair<const char*, Value>> args;
    const char* set;
  };
  // In the last case cramped is given twice, around the body. The later false wins, and it also
  // replaces the default of true.
  const Case cases[] = {
      {&math_display(), {{nullptr, text("x")}}, "8=false 6=Display"},
      {&math_inline(), {{nullptr, text("x")}}, "8=false 6=Text"},
      {&math_script(), {{nullptr, text("x")}}, "8=true 6=Script"},
      {&math_sscript(), {{nullptr, text("x")}}, "8=true 6=ScriptScript"},
      {&math_display(), {{nullptr, text("x")}, {"cramped", Value::boolean(true)}},
       "8=true 6=Display"},
      {&math_script(), {{"cramped", Value::boolean(true)}, {nullptr, text("x")},
                        {"cramped", Value::boolean(false)}},
       "8=false 6=Script"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(settings(style_size_call(*c.f, c.args)), c.set) << c.f->name << " " << c.set;
  // The body at index 0 is fine, so the error points at the value of cramped at index 1.
  EXPECT_EQ(run(math_display(), {{nullptr, text("x")}, {"cramped", Value::integer(1)}}),
            "error: expected boolean, found integer @11");
  EXPECT_EQ(run(math_inline(), {{"cramped", Value::boolean(true)}}),
            "error: missing argument: body @100");
}

// The call has both a bad size and no body. The size error is the one reported, which fixes the
// reading order.
TEST(MathDelimiterFunctions, ReadTheSizeBeforeTheBody) {
  EXPECT_EQ(run(math_round(), {{"size", Value::str(Str("x"))}}),
            "error: expected relative length, found string @10");
  EXPECT_EQ(run(math_abs(), {}), "error: missing argument: body @100");
  // Without a size argument the field stays unset on the element and no default is stored, so the
  // size is still open to a set rule.
  Value norm = style_size_call(math_norm(), {{nullptr, text("x")}});
  EXPECT_FALSE(static_cast<const math::LrElem&>(*norm.as_content().header).size.has_value());
}
