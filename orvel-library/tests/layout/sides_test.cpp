/*
 * Checks the casts from values to per-side and per-corner lengths and to sizings, along with
 * reading back, comparing, hashing and folding them through styles. The cast tests turn each
 * result into text, so a value and an error can share one table of expected strings. An unset edge
 * is distinct from an edge set to zero throughout, and folding relies on that difference to know
 * which edges an outer style may still fill.
 */
#include "orvel-library/layout/sides.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "orvel-library/math/accent.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::pt;
Rel rel_pt(double x) { return Rel{Length::pt(x), {}}; }
// Makes an edge that is present, so set(0) means an explicit 0pt and not an unset edge.
OptRel set(double x) { return {rel_pt(x)}; }
using orvel::library::testing::dict;

template <class T>
std::string outcome_of(const HintedResult<T>& r, std::string (*text)(const T&)) {
  // Only the first error is shown; a case with several would hide the others.
  if (!r) return "error: " + r.error()[0].str();
  return text(*r);
}
std::string sides(const Value& v) { return outcome_of<SidesRel>(cast_sides_rel(v), debug_sides_rel); }
std::string corners(const Value& v) {
  return outcome_of<CornersRel>(cast_corners_rel(v), debug_corners_rel);
}

}  // namespace

TEST(SidesCast, ValuesAndDictionaries) {
  struct Case {
    Value v;
    const char* expected;
  };
  // The specific key beats the axis, and the axis beats rest: with x at 1pt and left at 2pt, left
  // is 2pt and right 1pt. Unknown keys are reported after the known ones are cast, so a bad left
  // hides a stray foo. The list of valid keys is added only when a known key was present too.
  const Case cases[] = {
      {pt(5), "Sides::splat(Some(5pt))"},
      {Value::ratio({0.1}), "Sides::splat(Some(10%))"},
      {dict({{"x", pt(1)}, {"left", pt(2)}}),
       "Sides { left: Some(2pt), top: None, right: Some(1pt), bottom: None }"},
      {dict({{"rest", pt(3)}, {"y", pt(1)}}),
       "Sides { left: Some(3pt), top: Some(1pt), right: Some(3pt), bottom: "
       "Some(1pt) }"},
      {dict({}), "Sides::splat(None)"},
      {dict({{"foo", pt(1)}}), "error: unexpected key \"foo\""},
      {dict({{"foo", pt(1)}, {"bar", pt(1)}, {"baz", pt(1)}}),
       "error: unexpected keys \"foo\", \"bar\", and \"baz\""},
      {dict({{"left", pt(1)}, {"foo", pt(2)}, {"bar", pt(3)}}),
       "error: unexpected keys \"foo\" and \"bar\", valid keys are \"left\", \"top\", \"right\", "
       "\"bottom\", \"x\", \"y\", and \"rest\""},
      {dict({{"left", Value::none()}}), "error: expected relative length, found none"},
      // The first failing key in taking order is reported: rest before left.
      {dict({{"left", Value::none()}, {"rest", Value::str("a")}}),
       "error: expected relative length, found string"},
      {dict({{"left", Value::none()}, {"foo", pt(1)}}),
       "error: expected relative length, found none"},
      {Value::none(), "error: expected relative length or dictionary, found none"},
      {Value::auto_(), "error: expected relative length or dictionary, found auto"},
  };
  // The value's own text is added to a failure, since the cases have no names.
  for (const Case& c : cases) EXPECT_EQ(sides(c.v), c.expected) << repr_string(c.v);
}

TEST(CornersCast, KeysAndPrecedence) {
  struct Case {
    Value v;
    const char* expected;
  };
  // Top-left lies on both the top and the left edge, and top wins: it gets 2pt, while left
  // supplies only bottom-left with 1pt. Bottom-right is touched by neither and stays unset. The
  // axis key x, valid for sides, is unknown for corners.
  const Case cases[] = {
      {dict({{"top", pt(2)}, {"left", pt(1)}}),
       "Corners { top_left: Some(2pt), top_right: Some(2pt), bottom_right: None, "
       "bottom_left: Some(1pt) }"},
      {dict({{"rest", pt(1)}, {"top-left", pt(0)}}),
       "Corners { top_left: Some(0pt), top_right: Some(1pt), bottom_right: Some("
       "1pt), bottom_left: Some(1pt) }"},
      {dict({{"x", pt(1)}}), "error: unexpected key \"x\""},
      {dict({{"rest", pt(1)}, {"x", pt(1)}}),
       "error: unexpected key \"x\", valid keys are \"top-left\", \"top-right\", "
       "\"bottom-right\", \"bottom-left\", \"left\", \"top\", \"right\", \"bottom\", and \"rest\""},
      {pt(4), "Corners::splat(Some(4pt))"},
  };
  for (const Case& c : cases) EXPECT_EQ(corners(c.v), c.expected) << repr_string(c.v);
}

TEST(SidesValue, ReadBack) {
  // Equal edges read back as one value, not as a dictionary.
  EXPECT_EQ(repr_string(sides_rel_to_value(*cast_sides_rel(pt(5)))), "0% + 5pt");
  // Unset edges are left out, and x does not come back as a key: it has already been spread over
  // left and right.
  EXPECT_EQ(repr_string(sides_rel_to_value(*cast_sides_rel(dict({{"x", pt(1)}, {"left", pt(2)}})))),
            "(left: 0% + 2pt, right: 0% + 1pt)");
  // All edges unset gives an empty dictionary rather than none, which the cast would refuse.
  EXPECT_EQ(repr_string(sides_rel_to_value(*cast_sides_rel(dict({})))), "(:)");
  EXPECT_EQ(repr_string(corners_rel_to_value(*cast_corners_rel(dict({{"top", pt(2)}})))),
            "(top-left: 0% + 2pt, top-right: 0% + 2pt)");
}

TEST(SidesValue, EqualityAndUniformity) {
  // One edge set to 0pt is enough to make the sides unequal to unset ones and no longer uniform.
  SidesRel unset;
  SidesRel zero_left = unset;
  zero_left.left = set(0);
  EXPECT_FALSE(sides_rel_eq(unset, zero_left));
  EXPECT_TRUE(sides_rel_is_uniform(unset));
  EXPECT_FALSE(sides_rel_is_uniform(zero_left));
  EXPECT_TRUE(sides_rel_eq(SidesRel::splat(set(1)), SidesRel::splat(set(1))));
  EXPECT_FALSE(sides_rel_eq(SidesRel::splat(set(1)), SidesRel::splat(OptRel{Rel{{}, {0.01}}})));

  auto hash_of = [](const SidesRel& s) {
    Hasher h;
    FieldType<SidesRel>::hash(h, s);
    return h.finish();
  };
  // The hash must also take in whether an edge is set, or unset and 0pt would look alike to it.
  EXPECT_NE(hash_of(unset), hash_of(zero_left));
}

TEST(SidesFold, InnerEdgesOverOuterOnes) {
  const ElementRecord* elem = &element_record<AccentElem>();
  // Wraps one value in a style list of its own. Element and field number must match those asked
  // for later, and the stored type must be the SidesRel that the folding reads.
  auto property = [&](SidesRel s) {
    Property p;
    p.element = elem;
    p.field = 2;
    p.value = Rc<PropertyValue>(make_rc<TypedProperty<SidesRel>>(s));
    Styles list;
    list.push_back(Style(std::move(p)));
    return list;
  };
  Styles outer = property(SidesRel::splat(set(5)));
  SidesRel left_only;
  left_only.left = set(1);
  Styles inner = property(left_only);
  StyleChain outer_chain(outer);
  // The inner list is chained onto the outer one, so its edges take precedence.
  StyleChain chain = outer_chain.chain(inner);
  SidesRel fallback = SidesRel::splat(set(9));

  // Left comes from the inner style as 1pt, the other three from the outer one as 5pt. The 9pt
  // default is not needed, as no edge is left unset.
  SidesRel folded = style_get_folded_sides_rel(chain, elem, 2, fallback);
  EXPECT_EQ(debug_sides_rel(folded),
            "Sides { left: Some(1pt), top: Some(5pt), right: Some(5pt), bottom: "
            "Some(5pt) }");
  // Unset edges everywhere fall back to the default's.
  StyleChain only_inner(inner);
  EXPECT_EQ(style_get_folded_sides_rel(only_inner, elem, 2, fallback).top.v->len.abs,
            Length::pt(9).abs);
  // No matching property: the default unchanged.
  EXPECT_TRUE(sides_rel_eq(style_get_folded_sides_rel(chain, elem, 3, fallback), fallback));
}

TEST(SizingCasts, AcceptedKindsAndTheirOrder) {
  // Gives the debug form or the first error, so accepted and refused kinds are compared alike.
  auto sizing = [](const Value& v) {
    auto r = cast_sizing(v);
    return r ? debug_sizing(*r) : "error: " + r.error()[0].str();
  };
  EXPECT_EQ(sizing(Value::fraction({1})), "Fr(1fr)");
  EXPECT_EQ(sizing(Value::auto_()), "Auto");
  EXPECT_EQ(sizing(Value::ratio({0.5})), "Rel(50%)");
  EXPECT_EQ(sizing(Value::str("a")), "error: expected auto, relative length, or fraction, found string");

  // Plain spacing has no auto, whereas the smart cast below accepts it and wraps other values in
  // Custom.
  auto spacing = cast_spacing(Value::auto_());
  EXPECT_EQ(spacing.error()[0].str(), "expected relative length or fraction, found auto");
  auto smart = cast_smart_spacing(Value::auto_());
  ASSERT_TRUE(smart);
  EXPECT_EQ(debug_smart_spacing(*smart), "Auto");
  EXPECT_EQ(debug_smart_spacing(*cast_smart_spacing(Value::fraction({2}))), "Custom(Fr(2fr))");
  // The accepted kinds are listed with auto last here, but first in the sizing message above.
  EXPECT_EQ(cast_smart_spacing(Value::none()).error()[0].str(),
            "expected relative length, fraction, or auto, found none");
  EXPECT_EQ(cast_smart_rel_length(Value::integer(1)).error()[0].str(),
            "expected relative length or auto, found integer");

  // None is a successful cast to no paint, so the result holds a value while the optional within
  // it is empty. Auto is an error.
  auto paint = cast_optional_paint(Value::none());
  ASSERT_TRUE(paint);
  EXPECT_FALSE(paint->has_value());
  EXPECT_EQ(cast_optional_paint(Value::auto_()).error()[0].str(),
            "expected color, gradient, tiling, or none, found auto");
}

TEST(SizingCasts, HashDiscriminants) {
  auto hash_of = [](const Sizing& s) {
    Hasher h;
    hash_sizing(h, s);
    return h.finish();
  };
  // Both hold the number zero, so the hashes can differ only if the kind is hashed as well.
  EXPECT_NE(hash_of(Sizing::of_rel(rel_pt(0))), hash_of(Sizing::of_fr({0})));
  EXPECT_NE(hash_of(Sizing::auto_()), hash_of(Sizing::of_rel(rel_pt(0))));
  EXPECT_TRUE(Sizing::of_fr({1}) == Sizing::of_fr({1}));
  // Equal numbers of different kinds, 1fr and 1pt, must not compare equal.
  EXPECT_FALSE(Sizing::of_fr({1}) == Sizing::of_rel(rel_pt(1)));
}
