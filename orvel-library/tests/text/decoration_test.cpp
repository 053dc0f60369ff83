/*
 * Exercises how decoration strokes are cast from script values, folded into each other and looked
 * up through a style chain, and then how the underline element applies them. The helpers cast a
 * value to a stroke and wrap it as a style property, so the chain tests can stack style lists by
 * hand. The underline tests instead go through the element's own set and construct, then read the
 * stroke field back against a chain.
 */
#include "orvel-library/text/decoration.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/text/underline.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

Value decoration_red() {
  Color c;
  c.process = ProcessColor{ColorSpace::Rgb, {1, 0, 0, 1}};
  return Value::color(c);
}
using orvel::library::testing::pt;

DecoStroke decoration_stroke_of(Value v) { return *cast_deco_stroke(std::move(v)); }
// Casting a length sets only the thickness, so the paint is filled in afterwards to get a stroke
// with both parts set. The length must cast to a non-automatic stroke, because its parts are
// dereferenced here.
DecoStroke thickness_and_paint(double points) {
  DecoStroke s = decoration_stroke_of(pt(points));
  s.stroke->paint = Smart<Paint>::of(*cast_paint(decoration_red()));
  return s;
}

Property stroke_property(const ElementRecord& element, DecoStroke s) {
  Property p;
  p.element = &element;
  // Index 0 is the stroke field, the same index the underline test reads through fields[0].
  // Reordering the element's fields breaks these lookups.
  p.field = 0;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<DecoStroke>>(std::move(s)));
  return p;
}

Styles one(Property p) {
  Styles s;
  s.push_back(Style(std::move(p)));
  return s;
}

const ElementRecord& underline() { return element_record<UnderlineElem>(); }

TEST(DecoStroke, CastsEachAcceptedKindAndNamesThemAllOnAMismatch) {
  EXPECT_TRUE(decoration_stroke_of(Value::auto_()).is_auto());
  EXPECT_EQ(decoration_stroke_of(pt(2)).stroke->thickness.custom->abs, Length::pt(2).abs);
  EXPECT_FALSE(decoration_stroke_of(pt(2)).stroke->paint.custom.has_value());
  EXPECT_TRUE(decoration_stroke_of(decoration_red()).stroke->paint.custom.has_value());
  EXPECT_TRUE(decoration_stroke_of(decoration_red()).stroke->thickness.is_auto());

  OrderedMap<Value> map;
  map.insert(Str("thickness"), pt(3));
  map.insert(Str("cap"), Value::str(Str("round")));
  DecoStroke from_dict = decoration_stroke_of(make_dict(std::move(map)));
  EXPECT_EQ(from_dict.stroke->thickness.custom->abs, Length::pt(3).abs);
  EXPECT_EQ(*from_dict.stroke->cap.custom, LineCap::Round);

  // A string is refused even when it spells a color name; only a real color value sets the paint.
  auto bad = cast_deco_stroke(Value::str(Str("red")));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error()[0].str(),
            "expected length, color, gradient, tiling, dictionary, stroke, or auto, found string");
}

TEST(DecoStroke, FoldTakesUnsetPartsFromOutsideUnlessEitherIsAuto) {
  DecoStroke folded = fold_deco_stroke(decoration_stroke_of(pt(2)), decoration_stroke_of(decoration_red()));
  EXPECT_EQ(folded.stroke->thickness.custom->abs, Length::pt(2).abs);
  EXPECT_TRUE(folded.stroke->paint.custom.has_value());
  // The inner thickness is kept over the outer one.
  EXPECT_EQ(fold_deco_stroke(decoration_stroke_of(pt(2)), decoration_stroke_of(pt(5))).stroke->thickness.custom->abs,
            Length::pt(2).abs);
  // An automatic inner stroke wins outright: the outer 2pt and red are both dropped. With an
  // automatic stroke outside, as in the next check, the inner 2pt survives and its paint stays
  // unset.
  EXPECT_TRUE(fold_deco_stroke(decoration_stroke_of(Value::auto_()), thickness_and_paint(2)).is_auto());
  EXPECT_FALSE(fold_deco_stroke(decoration_stroke_of(pt(2)), DecoStroke{}).stroke->paint.custom.has_value());
}

TEST(DecoStroke, ChainFoldsInnermostFirstAndStopsAtAnAutomaticValue) {
  Styles outer = one(stroke_property(underline(), thickness_and_paint(2)));
  Styles inner = one(stroke_property(underline(), decoration_stroke_of(Value::auto_())));
  StyleChain outer_chain(outer);
  // The inner list is linked in front of the outer one, so its automatic value is met first and
  // the outer 2pt red stroke never contributes.
  StyleChain chain = outer_chain.chain(inner);
  EXPECT_TRUE(deco_stroke_in(chain, underline(), DecoStroke{}).is_auto());

  Styles thin = one(stroke_property(underline(), decoration_stroke_of(pt(1))));
  StyleChain thin_chain = outer_chain.chain(thin);
  // The result mixes both links: 1pt comes from the inner list, and the red paint, which that list
  // leaves unset, comes from the outer one.
  DecoStroke s = deco_stroke_in(thin_chain, underline(), DecoStroke{});
  EXPECT_EQ(s.stroke->thickness.custom->abs, Length::pt(1).abs);
  EXPECT_TRUE(s.stroke->paint.custom.has_value());

  // Another element's stroke does not count; nothing set gives the default.
  Styles other = one(stroke_property(element_record<SequenceElem>(), decoration_stroke_of(pt(9))));
  StyleChain other_chain(other);
  EXPECT_TRUE(deco_stroke_in(other_chain, underline(), DecoStroke{}).is_auto());
  EXPECT_EQ(deco_stroke_in(other_chain, underline(), decoration_stroke_of(pt(4))).stroke->thickness.custom->abs,
            Length::pt(4).abs);
}

TEST(Underline, OwnStrokeFoldsOverTheSetRule) {
  EngineContext engine;
  Args set_args = make_args({{"stroke", decoration_red()}});
  auto set = underline().set(engine, set_args);
  ASSERT_TRUE(set.ok());
  StyleChain chain(*set);

  // A null key marks a positional argument, here the body.
  Args args = make_args({{"stroke", pt(2)}, {nullptr, Value::str(Str("x"))}});
  auto built = underline().construct(engine, args);
  ASSERT_TRUE(built.ok());
  const FieldRecord& stroke = underline().fields[0];
  // The element's own 2pt has no paint, so the red from the set rule fills it in, giving "2pt +
  // rgb(...)" instead of one replacing the other.
  auto value = stroke.get_or_style(*built->as_content().header, chain);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(repr_string(*value), "2pt + rgb(\"#ff0000\")");

  // An element without a stroke of its own stores the chain's value.
  Args bare = make_args({{nullptr, Value::str(Str("x"))}});
  Value plain = *underline().construct(engine, bare);
  // Materializing writes the chain's stroke into the element itself, which is why the get below
  // finds it without being handed a chain.
  stroke.materialize(plain, chain);
  EXPECT_EQ(repr_string(*stroke.get(*plain.as_content().header)), "rgb(\"#ff0000\")");
}

TEST(Underline, ConstructionErrors) {
  EngineContext engine;
  // The suffix after @ is part of the comparison: 100 for a missing argument and 10 for a value of
  // the wrong type.
  struct Case {
    Args args;
    const char* expected;
  } cases[] = {
      {make_args({}), "error: missing argument: body @100"},
      {make_args({{"stroke", Value::str(Str("red"))}, {nullptr, Value::str(Str("x"))}}),
       "error: expected length, color, gradient, tiling, dictionary, stroke, or auto, found "
       "string @10"},
      {make_args({{"offset", Value::boolean(true)}, {nullptr, Value::str(Str("x"))}}),
       "error: expected length or auto, found boolean @10"},
  };
  for (auto& c : cases) {
    auto r = underline().construct(engine, c.args);
    EXPECT_EQ(outcome(r), c.expected);
  }
  Args ok = make_args({{"extent", pt(-1)}, {"evade", Value::boolean(false)},
                       {nullptr, Value::str(Str("x"))}});
  auto built = underline().construct(engine, ok);
  ASSERT_TRUE(built.ok());
  // The representation lists only fields that were given, so stroke and offset are absent. A
  // negative extent is accepted.
  EXPECT_EQ(repr_string(*built), "underline(extent: -1pt, evade: false, body: [x])");
  EXPECT_TRUE(underline().has(Capability::Locatable));
  EXPECT_TRUE(underline().has(Capability::Tagged));
}

}  // namespace
