// The math style properties: size steps, the component header read from a
// chain, and the debug forms and hashes of the stored values.
#include "orvel-library/math/properties.h"

#include <gtest/gtest.h>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/header.h"

using namespace orvel::library;
using orvel::library::math::math_style_of_chain;
using orvel::library::math::MathHeader;

namespace {

// An empty optional yields no property at all, not one with a default value, so a chain over the
// result reads as unset.
Styles sized(std::optional<MathSize> size) {
  Styles s;
  if (size)
    s.push_back(make_property(element_record<EquationElem>(), kEquationMathSize, *size,
                              kDetachedSpan));
  return s;
}

// Reads the size through a chain that holds this one style only. The result is what the step
// itself sets, free of the size it was computed from.
std::optional<MathSize> size_after(const Style& step) {
  Styles s = {step};
  return math_size_in(StyleChain(s));
}

}  // namespace

// Both steps stop at ScriptScript. From Display, smaller goes down one level to Text while script
// goes straight to Script; from Text both give Script. An unset size behaves like Text.
TEST(MathSizeSteps, SmallerAndScriptTables) {
  using S = MathSize;
  struct Row {
    std::optional<S> current;
    S smaller, script;
  };
  const Row rows[] = {
      {S::Display, S::Text, S::Script},
      {S::Text, S::Script, S::Script},
      {S::Script, S::ScriptScript, S::ScriptScript},
      {S::ScriptScript, S::ScriptScript, S::ScriptScript},
      {std::nullopt, S::Script, S::Script},
  };
  for (const Row& r : rows) {
    Styles s = sized(r.current);
    StyleChain chain(s);
    // Each step reads the current size from the chain and returns a style for the new one. The
    // chain is left as it was, so the second call starts from the same size as the first.
    Style smaller = smaller_math_size_style(chain);
    Style script = script_math_size_style(chain);
    EXPECT_EQ(size_after(smaller), r.smaller) << static_cast<int>(r.current.value_or(S::Text));
    EXPECT_EQ(size_after(script), r.script) << static_cast<int>(r.current.value_or(S::Text));
    // Each step is a fresh entry of its own.
    EXPECT_NE(smaller.property()->value.get(), smaller_math_size_style(chain).property()->value.get());
  }
}

TEST(MathSizeSteps, HeaderOfAChain) {
  // With nothing set the size falls back to Text, and without a class the limits come out as
  // Never.
  MathHeader empty = math_style_of_chain(StyleChain(), std::nullopt, kDetachedSpan);
  EXPECT_EQ(empty.size, MathSize::Text);
  EXPECT_FALSE(empty.cramped);
  EXPECT_FALSE(empty.cls);
  EXPECT_FALSE(empty.lspace);
  EXPECT_EQ(empty.limits, math::Limits::Never);

  // A subscript of a display equation: script size, cramped.
  Styles display = sized(MathSize::Display);
  StyleChain outer(display);
  // The script step is computed from outer, where the size is Display, and gives Script. Linking
  // sub inside outer makes its size win over the Display further out.
  Styles sub = {script_math_size_style(outer), cramped_math_style()};
  MathHeader h = math_style_of_chain(outer.chain(sub), MathClass::Relation, 7);
  EXPECT_EQ(h.size, MathSize::Script);
  EXPECT_TRUE(h.cramped);
  EXPECT_EQ(h.cls, MathClass::Relation);
  EXPECT_EQ(h.span, 7u);
  EXPECT_FALSE(h.ignorant || h.spaced || h.suppress_lspace);
}

TEST(MathSizeSteps, TheCrampedEntryIsSharedYetEachCopyStaysItsOwn) {
  // Its hash is the one a freshly made entry computes.
  const Style fresh =
      make_property(element_record<EquationElem>(), kEquationCramped, true, kDetachedSpan);
  // Two separate calls return the same value pointer, unlike the size steps, which make a new
  // entry each time. Sharing must not show in the hash, so it is compared with an entry built by
  // make_property.
  EXPECT_EQ(cramped_math_style().hash(), fresh.hash());
  EXPECT_EQ(cramped_math_style().property()->value.get(),
            cramped_math_style().property()->value.get());

  // Marking a copy as applied from outside changes that copy alone.
  Styles marked = {cramped_math_style()};
  // The outside flag belongs to the property in this list and counts towards its hash. Were it
  // written to the shared entry, later calls would return marked styles, which the last two checks
  // rule out.
  mark_styles_outside(marked);
  EXPECT_TRUE(marked[0].property()->outside);
  EXPECT_NE(marked[0].hash(), fresh.hash());
  EXPECT_TRUE(math_cramped_in(StyleChain(marked)));
  EXPECT_FALSE(cramped_math_style().property()->outside);
  EXPECT_EQ(cramped_math_style().hash(), fresh.hash());
}

TEST(MathProperties, ReadersDefaultsDebugFormsAndHashes) {
  const ElementRecord& eq = element_record<EquationElem>();
  StyleChain none;
  EXPECT_FALSE(math_variant_in(none));
  EXPECT_FALSE(math_bold_in(none));
  EXPECT_FALSE(math_italic_in(none));
  EXPECT_EQ(math_script_scale_in(none).script, 70);
  EXPECT_EQ(math_script_scale_in(none).script_script, 50);

  // Italic is stored as an optional, so an explicit false differs from no setting at all. The
  // scale pair 73 and 58 differs from the default 70 and 50, so reading 58 back shows that the
  // chain was used.
  Styles s = {
      make_property(eq, kEquationMathVariant, std::optional<MathVariant>(MathVariant::Fraktur),
                    kDetachedSpan),
      make_property(eq, kEquationBoldField, true, kDetachedSpan),
      make_property(eq, kEquationItalic, std::optional<bool>(false), kDetachedSpan),
      make_property(eq, kEquationScriptScale, ScriptScale{73, 58}, kDetachedSpan),
  };
  StyleChain chain(s);
  EXPECT_EQ(math_variant_in(chain), MathVariant::Fraktur);
  EXPECT_TRUE(math_bold_in(chain));
  EXPECT_EQ(math_italic_in(chain), false);
  EXPECT_EQ(math_script_scale_in(chain).script_script, 58);

  // An optional value prints wrapped, as in Some(Fraktur), while a plain size prints its bare name
  // and a scale prints as a pair.
  EXPECT_EQ(s[0].property()->value->debug(), "Some(Fraktur)");
  EXPECT_EQ(FieldType<std::optional<MathVariant>>::debug(std::nullopt), "None");
  EXPECT_EQ(s[3].property()->value->debug(), "(73, 58)");
  EXPECT_EQ(sized(MathSize::ScriptScript)[0].property()->value->debug(), "ScriptScript");
  // Equal values hash alike; different values and different types do not.
  auto hash_of = [](const Style& st) { return st.hash(); };
  EXPECT_EQ(hash_of(sized(MathSize::Text)[0]), hash_of(sized(MathSize::Text)[0]));
  EXPECT_NE(hash_of(sized(MathSize::Text)[0]), hash_of(sized(MathSize::Script)[0]));
  EXPECT_NE(TypedProperty<MathSize>::id(), TypedProperty<std::optional<MathVariant>>::id());
}
