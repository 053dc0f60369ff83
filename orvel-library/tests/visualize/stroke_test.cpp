/*
 * Checks strokes from construction to drawing values, and the resolution of lengths against text
 * size and math level. Strokes are made by the native constructor, by casts from lengths, colours
 * and dictionaries, or by adding a length and a colour; they are then folded, hashed, printed, or
 * resolved and fixed into plain numbers. The length tests build style lists by hand, link them
 * into chains and compare resolved sizes with products worked out in the tables. Both halves meet
 * in the fold and miter tests, where a stroke is resolved against an empty chain before it is
 * fixed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../foundations/native_call.h"
#include "../math/alloc_count.h"
#include "orvel-library/foundations/debug.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/ops.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/layout/length_resolve.h"
#include "orvel-library/text/text_elem.h"
#include "orvel-library/visualize/stroke.h"
#include "orvel-library/visualize/stroke_fields.h"
#include "../foundations/value_makers.h"

namespace orvel::library {
namespace {

using testing::call_native;
using testing::make_args;
using testing::outcome;

using orvel::library::testing::kPt;

Value stroke_rgb(float r, float g, float b) {
  Color c;
  c.process = {ColorSpace::Rgb, {r, g, b, 1}};
  return Value::color(c);
}
const Value kStrokeRed = stroke_rgb(1, 0, 0);

using orvel::library::testing::pt;
using orvel::library::testing::str;
using orvel::library::testing::array;
using orvel::library::testing::dict;

// Gives either the printed stroke or the error with its position, so one string comparison covers
// success and failure.
std::string stroke_call(std::initializer_list<std::pair<const char*, Value>> items) {
  return outcome(call_native(stroke_constructor(), make_args(items)));
}

// The reference points into the value passed in, so that value must outlive its use.
const LengthStroke& stroke_stroke_of(const Value& v) {
  support::expect(dyn_cast<StrokeValue>(v) != nullptr, "a stroke value");
  return dyn_cast<StrokeValue>(v)->stroke;
}

// Unlike the constructor helper this goes through the cast alone, so errors carry the message
// without a position.
std::string stroke_cast_outcome(const Value& v) {
  auto s = cast_stroke(v);
  if (!s) return "error: " + s.error()[0].str();
  return stroke_repr(*s);
}

TEST(StrokeConstruct, ReprsAndArgumentRules) {
  // Without arguments nothing is set and the stroke prints its default. With a thickness or paint
  // alone the short form is used, and a cap forces the dictionary form.
  EXPECT_EQ(stroke_call({}), "1pt + black");
  EXPECT_EQ(stroke_call({{nullptr, pt(2)}}), "2pt");
  EXPECT_EQ(stroke_call({{"cap", str("round")}}), "(cap: \"round\")");
  // When a name is repeated the last value wins, so 2pt replaces 1pt.
  EXPECT_EQ(stroke_call({{"thickness", pt(1)}, {"thickness", pt(2)}, {"paint", kStrokeRed}}),
            "2pt + rgb(\"#ff0000\")");
  // The positional value decides alone; the named one is left over.
  EXPECT_EQ(stroke_call({{nullptr, kStrokeRed}, {"thickness", pt(2)}}),
            "error: unexpected argument: thickness @21");
  // A stroke cannot be built from none or auto here. The expected text is assembled from the
  // cast's own description, so it follows along when the accepted types change.
  for (const Value& bad : {Value::none(), Value::auto_()})
    EXPECT_EQ(stroke_call({{nullptr, bad}}),
              "error: " + testing::mismatch_text(stroke_cast_info(), bad) + " @10");
  // The first failing named argument ends the call at its value.
  EXPECT_EQ(stroke_call({{"cap", str("flat")}, {"cap", str("round")}}).substr(0, 7), "error: ");
  EXPECT_NE(stroke_call({{"cap", str("flat")}}).find("@10"), std::string::npos);
}

TEST(StrokeConstruct, MiterLimitIsAFloatNeverNaN) {
  auto limit = [](Value v) {
    auto r = call_native(stroke_constructor(), make_args({{"miter-limit", v}}));
    // The number is copied out while r is still alive, which makes it fine to return it from the
    // lambda.
    return *stroke_stroke_of(*r).miter_limit.custom;
  };
  EXPECT_EQ(limit(Value::integer(2)), 2.0);
  // NaN becomes 0 when the value is cast, by the constructor as well as from a dictionary.
  // Infinity is kept at this stage and is only dealt with when the stroke is fixed.
  EXPECT_EQ(limit(Value::float_(std::nan(""))), 0.0);
  double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(limit(Value::float_(inf)), inf);
  auto from_dict = cast_stroke(dict({{"miter-limit", Value::float_(std::nan(""))}}));
  EXPECT_EQ(*from_dict->miter_limit.custom, 0.0);

  // Writers get a finite limit and finite lengths.
  LengthStroke s;
  s.miter_limit = Smart<double>::of(inf);
  s.thickness = Smart<Length>::of({inf, 0});
  // Fixing needs a resolved stroke, so the two calls come in this order. An infinite miter limit
  // is cut to 1e6, and an infinite thickness becomes 0 when it is resolved.
  FixedStroke fixed = fix_stroke(resolve_stroke(s, StyleChain()));
  EXPECT_EQ(fixed.miter_limit, 1e6);
  EXPECT_EQ(fixed.thickness, 0);
}

TEST(StrokeAdd, LengthAndPaintInEitherOrder) {
  // The two orders must give the same stroke in equality and in hash, since equal values that hash
  // differently would break any hashed lookup.
  auto a = add_values(pt(2), Value(kStrokeRed));
  auto b = add_values(Value(kStrokeRed), pt(2));
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(value_equal(*a, *b));
  EXPECT_EQ(repr_string(*a), "2pt + rgb(\"#ff0000\")");
  utils::Hasher ha, hb;
  hash_value(ha, *a);
  hash_value(hb, *b);
  EXPECT_EQ(ha.finish(), hb.finish());
  EXPECT_EQ(repr_string(*stroke_field(stroke_stroke_of(*a), "thickness")), "2pt");
}

TEST(StrokeFields, ReadsAutoAndMissing) {
  LengthStroke red = *cast_stroke(kStrokeRed);
  // An unset part reads as auto and is not an error; only an unknown name fails.
  EXPECT_EQ(stroke_field(red, "cap")->kind(), ValueKind::Auto);
  EXPECT_EQ(repr_string(*stroke_field(red, "paint")), "rgb(\"#ff0000\")");
  LengthStroke dotted = *cast_stroke(dict({{"dash", str("dotted")}, {"cap", str("square")}}));
  // The named pattern reads back as its expanded entries, a dot followed by a 2pt gap, and not as
  // the name it was set with.
  EXPECT_EQ(repr_string(*stroke_field(dotted, "dash")), "(array: (\"dot\", 2pt), phase: 0pt)");
  EXPECT_EQ(repr_string(*stroke_field(dotted, "cap")), "\"square\"");
  // The underscore spelling is not a field: the constructor and the dictionaries use miter-limit
  // with a hyphen. The error has to repeat the name that was asked for.
  auto missing = stroke_field(red, "miter_limit");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error()[0].str().find("miter_limit"), std::string::npos);
}

TEST(StrokeFields, LineCapNamesAreMadeWithoutAllocating) {
  const std::pair<LineCap, const char*> cases[] = {
      {LineCap::Butt, "butt"}, {LineCap::Round, "round"}, {LineCap::Square, "square"}};
  for (const auto& [cap, name] : cases) {
    // A new counter for each name, read before the text is compared, so only the conversion is
    // measured.
    testing::AllocationCount count;
    Value v = line_cap_to_value(cap);
    EXPECT_EQ(count.allocations(), 0u) << name;
    EXPECT_EQ(v.as_str().view(), name);
  }
  // The counter sees the shared buffers a longer text needs.
  testing::AllocationCount count;
  Value long_text = Value::str(Str("a text too long for the inline storage"));
  EXPECT_GT(count.allocations(), 0u);
}

// Each read makes its own dictionary, keyed array then phase, with a dot
// entry as the string "dot".
TEST(StrokeFields, ADashPatternReadsBackAsAFreshDictionary) {
  DashPattern<Length> d;
  d.array = {DashLength<Length>::of(Length::pt(3)), DashLength<Length>::dot()};
  d.phase = Length::pt(0.5);
  Value v = dash_pattern_to_value(d);
  ASSERT_EQ(v.kind(), ValueKind::Dict);
  // A count of 1 means that nothing else, such as a cache, holds this dictionary, so changing it
  // cannot affect another reader.
  EXPECT_EQ(v.as_dict().use_count(), 1);
  std::string keys;
  for (const auto& e : v.as_dict()->map) keys += std::string(e.key.view()) + " ";
  EXPECT_EQ(keys, "array phase ");
  EXPECT_EQ(repr_string(v), "(array: (3pt, \"dot\"), phase: 0.5pt)");
  // The first dictionary is still alive here, so a different address proves a second one was made
  // and not that freed memory was used again.
  EXPECT_NE(dash_pattern_to_value(d).as_dict().get(), v.as_dict().get());
  EXPECT_EQ(repr_string(dash_pattern_to_value(DashPattern<Length>{})), "(array: (), phase: 0pt)");
}

TEST(StrokeDash, NamesArraysAndDictionaries) {
  // Solid is a pattern with no entries, while none is a setting without a pattern. Both draw
  // without gaps but stay distinct in equality and in print.
  LengthStroke solid = *cast_stroke(dict({{"dash", str("solid")}}));
  LengthStroke none = *cast_stroke(dict({{"dash", Value::none()}}));
  EXPECT_FALSE(stroke_eq(solid, none));
  EXPECT_EQ(stroke_repr(solid), "(dash: (array: (), phase: 0pt))");
  EXPECT_EQ(stroke_repr(none), "(dash: none)");

  // Pattern names are matched with their case. The error lists the accepted patterns together with
  // none and auto, because a dash can also be either of those.
  auto dotted_capital = cast_dash(str("Dotted"));
  ASSERT_FALSE(dotted_capital);
  EXPECT_EQ(dotted_capital.error()[0].str(),
            testing::mismatch_text(dash_pattern_cast_info() + CastInfo::of(ValueKind::None) +
                                       CastInfo::of(ValueKind::Auto),
                                   str("Dotted")));

  Value entries = array({pt(10), pt(5), str("dot"), pt(5)});
  auto four = cast_dash(entries);
  ASSERT_TRUE(four);
  // Two steps are needed: the first strips the choice between auto and a setting, the second the
  // choice between none and a pattern. Both are known to be filled here because the cast was given
  // an array.
  const DashPattern<Length>& p = **four->custom;
  ASSERT_EQ(p.array.size(), 4u);
  // The word dot is stored as a marker for the line width, not as a length, since the thickness is
  // not known until the stroke is resolved.
  EXPECT_TRUE(p.array[2].line_width);
  EXPECT_EQ(p.phase.abs, 0);
  auto phased = cast_dash(dict({{"array", entries}, {"phase", pt(10)}}));
  EXPECT_EQ((**phased->custom).phase.abs, 10 * kPt);

  struct Bad {
    Value v;
    // The three failures in turn: the required array key is missing, an unknown key is present
    // beside a valid array, and an entry is neither a length nor the word dot.
    std::string message;
  } bad[] = {
      {dict({{"phase", pt(1)}}), "dictionary does not contain key \"array\""},
      {dict({{"array", array({})}, {"gap", pt(1)}}),
       "unexpected key \"gap\", valid keys are \"array\" and \"phase\""},
      {array({pt(1), Value::integer(2)}),
       testing::mismatch_text(CastInfo::value(str("dot"), "") + CastInfo::of(ValueKind::Length),
                              Value::integer(2))},
  };
  for (const Bad& b : bad) {
    auto r = cast_dash(b.v);
    ASSERT_FALSE(r) << b.message;
    EXPECT_EQ(r.error()[0].str(), b.message);
  }
}

TEST(StrokeCast, KindsAndDictionaryKeys) {
  EXPECT_EQ(stroke_cast_outcome(pt(3)), "3pt");
  // A part given as auto counts as unset, so the result prints like a bare thickness.
  EXPECT_EQ(stroke_cast_outcome(dict({{"paint", Value::auto_()}, {"thickness", pt(1)}})), "1pt");
  auto misspelt = cast_stroke(dict({{"colour", kStrokeRed}}));
  ASSERT_FALSE(misspelt);
  EXPECT_EQ(misspelt.error()[0].str(),
            "unexpected key \"colour\", valid keys are \"paint\", \"thickness\", \"cap\", "
            "\"join\", \"dash\", and \"miter-limit\"");
  // A bad key ends the cast before later keys are looked at.
  auto bad_cap = cast_stroke(dict({{"cap", Value::integer(1)}, {"join", Value::integer(1)}}));
  ASSERT_FALSE(bad_cap);
  EXPECT_NE(bad_cap.error()[0].str().find("\"butt\""), std::string::npos);

  // With the optional cast none is a success that holds no stroke, so the result has to be checked
  // before its content. The plain cast refuses the same value, and the optional one adds none to
  // the types its error lists.
  EXPECT_FALSE(cast_optional_stroke(Value::none())->has_value());
  EXPECT_FALSE(cast_stroke(Value::none()));
  auto wrong = cast_optional_stroke(Value::integer(1));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error()[0].str(),
            testing::mismatch_text(stroke_cast_info() + CastInfo::of(ValueKind::None),
                                   Value::integer(1)));
}

TEST(StrokeFold, InnerSetPartsWinAndNoneDashStays) {
  LengthStroke inner = *cast_stroke(dict({{"thickness", pt(2)}, {"dash", Value::none()}}));
  LengthStroke outer = *cast_stroke(dict({{"paint", kStrokeRed}, {"thickness", pt(5)}, {"dash", str("dashed")}}));
  // The inner thickness of 2pt beats 5pt, the paint comes from the outer stroke because the inner
  // one has none, and the inner dash of none counts as set, so the outer dashed pattern does not
  // come through.
  LengthStroke folded = fold_stroke(inner, outer);
  EXPECT_EQ(stroke_repr(folded), "(paint: rgb(\"#ff0000\"), thickness: 2pt, dash: none)");

  // The dotted stroke has no thickness of its own and takes 3pt from the outer one. Folding must
  // come before resolving, as the dot's length is read from the final thickness.
  FixedStroke fixed = fix_stroke(resolve_stroke(fold_stroke(*cast_stroke(dict({{"dash", str("dotted")}})),
                                                            *cast_stroke(pt(3))),
                                                StyleChain()));
  ASSERT_TRUE(fixed.dash);
  EXPECT_EQ(fixed.dash->array[0], 3 * kPt);  // "dot" is the thickness
  EXPECT_EQ(fixed.dash->array[1], 2 * kPt);
}

TEST(StrokeHash, EqualStrokesHashAlikeAndPartsCount) {
  // Starts from a fresh hasher each time, so results depend on the stroke alone and can be
  // compared.
  auto h = [](const LengthStroke& s) {
    utils::Hasher hasher;
    hash_stroke_dyn(s, hasher);
    return hasher.finish();
  };
  // Two routes to the same stroke, a dictionary and a bare length, must hash alike; how it was
  // written leaves no trace.
  LengthStroke a = *cast_stroke(dict({{"thickness", pt(1)}}));
  LengthStroke b = *cast_stroke(pt(1));
  EXPECT_EQ(h(a), h(b));
  LengthStroke solid = *cast_stroke(dict({{"dash", str("solid")}}));
  LengthStroke none = *cast_stroke(dict({{"dash", Value::none()}}));
  // A solid dash, a dash of none and an unset dash are three states, and the hash has to keep none
  // and unset apart from solid.
  EXPECT_NE(h(solid), h(none));
  EXPECT_NE(h(solid), h(LengthStroke{}));
}

TEST(StrokeDebug, RecordsAndWrappers) {
  auto text = [](auto&& write, bool alternate = false) {
    std::string out;
    DebugFlags flags;
    flags.alternate = alternate;
    DebugFormatter f(out, flags);
    write(f);
    return out;
  };
  EXPECT_EQ(text([](DebugFormatter& f) { debug_dash_pattern(f, DashPattern<Length>{}); }),
            "DashPattern { array: [], phase: 0.0pt }");
  // Set parts are wrapped in Custom, so a dash of none shows as Custom(None) and differs from
  // Auto. The miter limit prints as a percentage: 4 becomes 400.0%.
  LengthStroke s = *cast_stroke(dict({{"dash", Value::none()}, {"miter-limit", Value::integer(4)}}));
  EXPECT_EQ(text([&](DebugFormatter& f) { debug_stroke(f, s); }),
            "Stroke { paint: Auto, thickness: Auto, cap: Auto, join: Auto, dash: Custom(None), "
            "miter_limit: Custom(400.0%) }");
  EXPECT_EQ(text([](DebugFormatter& f) { debug_fixed_stroke(f, FixedStroke{}); }),
            "FixedStroke { paint: Luma(0, 1), thickness: 1.0pt, cap: Butt, join: Miter, dash: None, "
            "miter_limit: 400.0% }");
}

// ---- Length resolution ----

Styles equation_styles(std::optional<MathSize> size, std::optional<ScriptScale> scale) {
  // Builds a style list by hand with up to two equation properties. An absent option adds no
  // property at all, which is what lets the tests tell inheriting from setting; with both absent
  // the list is empty.
  Styles out;
  auto push = [&](uint8_t field, Rc<PropertyValue> v) {
    Property p;
    p.element = &element_record<EquationElem>();
    p.field = field;
    p.value = std::move(v);
    out.push_back(Style(std::move(p)));
  };
  if (size) push(kEquationMathSize, Rc<PropertyValue>(make_rc<TypedProperty<MathSize>>(*size)));
  // The value's type must fit the field: a script scale is stored under the script scale's index
  // and a math size under its own.
  if (scale)
    push(kEquationScriptScale, Rc<PropertyValue>(make_rc<TypedProperty<ScriptScale>>(*scale)));
  return out;
}

TEST(LengthResolve, EmAgainstTheFontSizeAndMathLevels) {
  StyleChain plain;
  // Without styles the text size is 11pt and the math factor 1, so 1.5em is 16.5pt and 2pt + 1em
  // is 13pt.
  EXPECT_DOUBLE_EQ(resolve_font_size(plain), 11 * kPt);
  EXPECT_DOUBLE_EQ(resolve_em(1.5, plain), 16.5 * kPt);
  EXPECT_DOUBLE_EQ(resolve_length({2 * kPt, 1}, plain), 13 * kPt);

  // The script scale holds percentages, 73 for Script and 58 for ScriptScript, and 0.7 and 0.5
  // apply when none is set. Display, or no math size at all, keeps the factor at 1 whatever the
  // scale says.
  struct Case {
    std::optional<MathSize> size;
    std::optional<ScriptScale> scale;
    double factor;
  } cases[] = {
      {MathSize::Script, std::nullopt, 0.7},
      {MathSize::ScriptScript, std::nullopt, 0.5},
      {MathSize::Script, ScriptScale{73, 58}, 0.73},
      {MathSize::ScriptScript, ScriptScale{73, 58}, 0.58},
      {MathSize::Display, ScriptScale{73, 58}, 1.0},
      {std::nullopt, ScriptScale{73, 58}, 1.0},
  };
  for (const Case& c : cases) {
    Styles styles = equation_styles(c.size, c.scale);
    StyleChain chain(styles);
    EXPECT_DOUBLE_EQ(resolve_font_size(chain), c.factor * 11 * kPt) << c.factor;
  }
  Styles script = equation_styles(MathSize::Script, std::nullopt);
  StyleChain chain(script);
  // The factor enters twice for em: the font size is already scaled to 0.7 · 11pt, and the length
  // is scaled once more, giving 0.49 · 11pt = 5.39pt. An absolute length is scaled once, so 10pt
  // becomes 7pt.
  EXPECT_NEAR(resolve_length({0, 1}, chain), 0.49 * 11 * kPt, 1e-9);
  EXPECT_NEAR(resolve_length(Length::pt(10), chain), 7 * kPt, 1e-9);
}

// Each list below holds a math size, a text size or both, innermost list
// first: the innermost math size counts, and every size step up to the
// first absolute one, whichever of the two a list holds.
TEST(LengthResolve, MathLevelAndTextSizeInAnyOrderAcrossLists) {
  struct Entry {
    std::optional<MathSize> math;
    std::optional<Length> size;
  };
  struct Case {
    std::vector<Entry> lists;  // innermost first
    // size_pt is the text size before the math factor. In the first case 1.5em over 20pt gives 30;
    // in the fourth the inner 10pt is absolute, so the 2em outside it is never applied. Where no
    // absolute size is found, the 11pt default is the base, as in 2em giving 22.
    double factor, size_pt;
  } cases[] = {
      {{{std::nullopt, Length{0, 1.5}}, {MathSize::Script, std::nullopt}, {std::nullopt, Length::pt(20)}},
       0.7, 30},
      {{{std::nullopt, Length::pt(20)}, {MathSize::Script, std::nullopt}}, 0.7, 20},
      {{{std::nullopt, Length{0, 2}}, {MathSize::Script, std::nullopt}, {MathSize::ScriptScript, std::nullopt}},
       0.7, 22},
      {{{MathSize::ScriptScript, std::nullopt}, {std::nullopt, Length::pt(10)}, {std::nullopt, Length{0, 2}}},
       0.5, 10},
      {{{MathSize::Display, Length{0, 2}}, {std::nullopt, Length::pt(4)}}, 1.0, 8},
      {{{std::nullopt, Length{0, 0.5}}}, 1.0, 5.5},
  };
  for (const Case& c : cases) {
    std::vector<Styles> lists;
    for (const Entry& e : c.lists) {
      Styles list = equation_styles(e.math, std::nullopt);
      if (e.size) {
        Property p;
        p.element = &element_record<TextElem>();
        p.field = text_field::kSize;
        p.value = Rc<PropertyValue>(make_rc<TypedProperty<TextSize>>(TextSize{*e.size}));
        list.push_back(Style(std::move(p)));
      }
      lists.push_back(std::move(list));
    }
    // Links from the outermost in, so each inner one points at the last.
    std::vector<StyleChain> links;
    // The links point at one another inside this vector, so it must not reallocate while it grows.
    // Without the reserve, an earlier link could move and leave inner links pointing at freed
    // memory.
    links.reserve(lists.size());
    // The test looks at i before it is lowered, so the unsigned counter visits the last index down
    // to 0 and stops without wrapping into the body.
    for (size_t i = lists.size(); i-- > 0;)
      links.push_back(links.empty() ? StyleChain(lists[i]) : links.back().chain(lists[i]));
    const StyleChain& chain = links.back();
    const double size = c.size_pt * kPt;
    EXPECT_NEAR(resolve_font_size(chain), c.factor * size, 1e-9) << c.size_pt;
    // For the first case the scaled font size is 0.7 · 30pt = 21pt, so 1pt + 1em is 22pt and the
    // result 0.7 · 22pt = 15.4pt.
    EXPECT_NEAR(resolve_length({kPt, 1}, chain), c.factor * (kPt + c.factor * size), 1e-9)
        << c.size_pt;
    EXPECT_NEAR(resolve_length(Length::pt(3), chain), c.factor * 3 * kPt, 1e-9) << c.size_pt;
  }
}

// A link remembers its factor and hands it on to inner links without math
// properties; a link with its own math size or script scale reads those,
// whichever link is read first.
TEST(LengthResolve, RememberedFactorsFollowEachLinksOwnMathLevel) {
  // Index 0 is the outermost link. The orders read from the outside in, from the inside out, and
  // mixed, so a remembered factor is sometimes present further out and sometimes not.
  const std::vector<size_t> orders[] = {{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}};
  for (const std::vector<size_t>& order : orders) {
    Styles lists[] = {equation_styles(MathSize::Script, ScriptScale{73, 58}),
                      equation_styles(std::nullopt, std::nullopt),
                      equation_styles(MathSize::ScriptScript, std::nullopt),
                      equation_styles(std::nullopt, ScriptScale{80, 60})};
    // The second link has no properties and inherits 0.73. The third changes only the level and
    // takes 58 from the outer scale, and the fourth changes only the scale and takes 60 for the
    // inherited ScriptScript.
    const double factors[] = {0.73, 0.73, 0.58, 0.60};
    // The links are made anew for each order, so no factor remembered in an earlier order can hide
    // a mistake. The reserve keeps their addresses fixed while inner links are added.
    std::vector<StyleChain> links;
    links.reserve(4);
    for (const Styles& list : lists)
      links.push_back(links.empty() ? StyleChain(list) : links.back().chain(list));
    // The second round reads the same links again, so a remembered factor must equal the one first
    // worked out.
    for (size_t round = 0; round < 2; ++round)
      for (size_t i : order) {
        EXPECT_NEAR(math_size_factor(links[i]), factors[i], 1e-12) << i;
        EXPECT_NEAR(resolve_length({kPt, 1}, links[i]), factors[i] * (kPt + factors[i] * 11 * kPt),
                    1e-9)
            << i;
      }
  }
}

// The text fill has the math size's index and an equation field has the
// text size's: values of the other property's type under those indices,
// inner to the real ones, are passed over.
TEST(LengthResolve, ASharedFieldIndexOfTheOtherElementIsPassedOver) {
  Styles outer = equation_styles(MathSize::Script, std::nullopt);
  Property size;
  size.element = &element_record<TextElem>();
  size.field = text_field::kSize;
  size.value = Rc<PropertyValue>(make_rc<TypedProperty<TextSize>>(TextSize{Length::pt(10)}));
  outer.push_back(Style(std::move(size)));
  Styles inner;
  // A text property that carries a math size under the math size's index. A lookup that compared
  // only index and type would take ScriptScript from here instead of Script from the outer list.
  Property fill_index;
  fill_index.element = &element_record<TextElem>();
  fill_index.field = kEquationMathSize;
  fill_index.value = Rc<PropertyValue>(make_rc<TypedProperty<MathSize>>(MathSize::ScriptScript));
  inner.push_back(Style(std::move(fill_index)));
  Property equation_field;
  equation_field.element = &element_record<EquationElem>();
  equation_field.field = text_field::kSize;
  equation_field.value = Rc<PropertyValue>(make_rc<TypedProperty<TextSize>>(TextSize{Length::pt(20)}));
  inner.push_back(Style(std::move(equation_field)));
  StyleChain base(outer);
  StyleChain chain = base.chain(inner);
  // With both decoys skipped, the size is 0.7 · 10pt = 7pt. Taking them would give 0.5 · 20pt =
  // 10pt, so the two outcomes cannot be confused.
  EXPECT_NEAR(resolve_font_size(chain), 0.7 * 10 * kPt, 1e-9);
  EXPECT_NEAR(resolve_length({0, 1}, chain), 0.7 * 0.7 * 10 * kPt, 1e-9);
}

TEST(LengthResolve, ZeroEmReadsNothingAndInfiniteProductsAreZero) {
  Styles huge;
  Property p;
  p.element = &element_record<TextElem>();
  p.field = text_field::kSize;
  p.value = Rc<PropertyValue>(
      make_rc<TypedProperty<TextSize>>(TextSize{{std::numeric_limits<double>::infinity(), 0}}));
  huge.push_back(Style(std::move(p)));
  StyleChain chain(huge);
  // Zero times an infinite font size would be NaN in floating point, so the result has to be a
  // plain 0. For 1em the product is infinite and also becomes 0, and a length without an em part
  // comes through unchanged.
  EXPECT_EQ(resolve_em(0, chain), 0);
  EXPECT_EQ(resolve_em(1, chain), 0);
  EXPECT_EQ(resolve_length({5, 0}, chain), 5);
}

}  // namespace
}  // namespace orvel::library
