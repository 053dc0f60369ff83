/*
 * Calls the math bold function and inspects the styles it attaches, then checks the styles and
 * locale derived for a bibliography. Successful calls go through call_native and have their bold
 * properties counted by bold_entries, while failing ones go through run, whose text ends in the
 * span of the error. The bibliography checks read the properties by position, so their order
 * matters.
 */
#include "orvel-library/math/style.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/layout/bibliography_styles.h"
#include "orvel-library/math/equation.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// Returns 0 for an unstyled value; that early exit is also what makes the cast to StyledElem
// valid.
size_t bold_entries(const Value& v) {
  if (!is_styled(v)) return 0;
  size_t n = 0;
  for (const Style& s : static_cast<const StyledElem&>(*v.as_content().header).styles.v.as_styles())
    if (const Property* p = s.property();
        p && p->element == &element_record<EquationElem>() && p->field == kEquationBoldField)
      ++n;
  return n;
}

}  // namespace

TEST(MathBold, StylesTheBodyWithTheBoldProperty) {
  auto once = call_native(math_bold(), make_args({{nullptr, Value::str(Str("x"))}}));
  ASSERT_TRUE(once);
  EXPECT_EQ(bold_entries(*once), 1u);
  auto twice = call_native(math_bold(), make_args({{nullptr, *once}}));
  ASSERT_TRUE(twice);
  EXPECT_EQ(bold_entries(*twice), 2u);  // prepended to the same styled element
  EXPECT_EQ(run(math_bold(), {}), "error: missing argument: body @100");
  EXPECT_EQ(run(math_bold(), {{nullptr, Value::str(Str("x"))}, {nullptr, Value::integer(1)}}),
            "error: unexpected argument @21");
}

TEST(BibliographyStyles, UnnumberedHeadingsAndAHangingPad) {
  Styles s = bibliography_show_styles();
  // Stops the test here on a wrong size, since the lines below index both entries.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].property()->field, 3);
  EXPECT_EQ(s[0].property()->value->debug(), "None");
  EXPECT_EQ(s[1].property()->field, 0);
  EXPECT_EQ(s[1].property()->value->debug(), "1em");
  // An empty chain supplies no language or region, so both stay at their defaults.
  Locale none = bibliography_derived_locale(StyleChain());
  EXPECT_EQ(none.lang, Lang{});
  EXPECT_FALSE(none.region);
}
