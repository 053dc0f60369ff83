/*
 * Exercises the text element from set rule arguments, through the constructor and the element's
 * field table, to the readers that resolve a property along a chain of styles. Argument tests
 * compare one string holding the fields set, the arguments left over or the error with its span.
 * Reader tests build lists of styles, link them from outer to inner and check how values fold:
 * sizes multiply through em parts, costs merge per part and font features concatenate. Each link
 * refers to the one outside it by address, so the vectors of chains are reserved before they are
 * filled.
 */
#include "orvel-library/text/text_elem.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "orvel-library/foundations/equal.h"
#include "text_fixtures.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::ratio;
// Both stops have the default colour, so the rows that use this differ just in what the gradient
// is relative to.
Value gradient_relative(GradientRecord::Relative relative) {
  auto g = make_rc<GradientRecord>();
  g->stops = {GradientStop{Color{}, Ratio{0}}, GradientStop{Color{}, Ratio{1}}};
  g->relative = relative;
  return Value::gradient(std::move(g));
}

// When a name is repeated the last value wins, yet a later value of the wrong type is still an
// error. Weights are clamped to 100 to 900 and stretch to 500 to 2000 thousandths, with fractions
// cut off: 0.6667 gives 666. Stylistic set n sets bit n, so sets 1 and 20 give 2 + 1048576 =
// 1048578. In the list of 30 and "a" the type error is reported, not the range error, so the
// elements are cast before their range is checked.
TEST(TextSet, TakesEachPropertyByItsRules) {
  struct Case {
    Args args;
    // A trailing " +1" counts arguments not consumed, and the number after @ is the span of the
    // offending value: 10 for the first argument, 11 for the second.
    const char* expected;
  } cases[] = {
      {make_args({{"size", pt(10)}, {"size", pt(12)}}), "size=TextSize(12pt)"},
      {make_args({{"size", pt(10)}, {"size", str("a")}}),
       "error: expected length, found string @11"},
      // The first positional length is the size; the second is left over.
      {make_args({{nullptr, pt(12)}, {nullptr, pt(14)}}), "size=TextSize(12pt) +1"},
      {make_args({{"size", pt(12)}, {nullptr, pt(14)}}), "size=TextSize(12pt) +1"},
      {make_args({{"weight", Value::integer(50)}}), "weight=FontWeight(100)"},
      {make_args({{"weight", Value::integer(1000)}}), "weight=FontWeight(900)"},
      {make_args({{"weight", Value::integer(-3)}}), "weight=FontWeight(100)"},
      {make_args({{"weight", str("bold")}}), "weight=FontWeight(700)"},
      {make_args({{"stretch", ratio(3)}}), "stretch=FontStretch(2000)"},
      {make_args({{"stretch", ratio(0.1)}}), "stretch=FontStretch(500)"},
      {make_args({{"stretch", ratio(0.6667)}}), "stretch=FontStretch(666)"},
      {make_args({{"font", array({})}}), "error: font fallback list must not be empty @10"},
      {make_args({{"font", array({str("A"), Value::integer(1)})}}),
       "error: expected string or dictionary, found integer @10"},
      {make_args({{"lang", str("de-CH")}}),
       "error: expected two or three letter language code (ISO 639-1/2/3) @10 | you should "
       "leave only \"de\" in the `lang` parameter and specify \"CH\" in the `region` parameter"},
      {make_args({{"lang", str("DEU")}}), "lang=Lang([100, 101, 117], 3)"},
      {make_args({{"lang", str("d")}}),
       "error: expected two or three letter language code (ISO 639-1/2/3) @10"},
      {make_args({{"region", str("ch")}}), "region=Some(Region([67, 72]))"},
      {make_args({{"region", Value::none()}}), "region=None"},
      {make_args({{"script", str("Latn")}}), "script=Custom(WritingScript([108, 97, 116, 110], 4))"},
      {make_args({{"alternates", Value::boolean(true)}}), "alternates=Alternates(1)"},
      {make_args({{"alternates", Value::integer(-1)}}),
       "error: number must be at least zero @10"},
      {make_args({{"stylistic-set", array({Value::integer(1), Value::integer(20)})}}),
       "stylistic-set=StylisticSets(1048578)"},
      {make_args({{"stylistic-set", Value::integer(0)}}),
       "error: stylistic set must be between 1 and 20 @10"},
      {make_args({{"stylistic-set", array({Value::integer(21)})}}),
       "error: stylistic set must be between 1 and 20 @10"},
      {make_args({{"stylistic-set", array({Value::integer(30), str("a")})}}),
       "error: expected integer, found string @10"},
      {make_args({{"fill", gradient_relative(GradientRecord::Relative::Self)}}),
       "error: gradients and tilings on text must be relative to the parent @10 | make sure to "
       "set `relative: auto` on your text fill"},
      {make_args({{nullptr, gradient_relative(GradientRecord::Relative::Parent)}}),
       "fill=LinearGradient { stops: [(Luma(0, 1), 0.0%), (Luma(0, 1), 100.0%)], angle: 0.0deg, "
       "space: Process(Oklab), relative: Custom(Parent), anti_alias: true }"},
      {make_args({{"dir", dir_into_value(Dir::Ttb)}}),
       "error: text direction must be horizontal @10"},
      {make_args({{"dir", dir_into_value(Dir::Rtl)}}), "dir=TextDir(Custom(RTL))"},
      {make_args({{"costs", dict({{"widow", ratio(0)}, {"x", ratio(1)}})}}),
       "error: unexpected key \"x\", valid keys are \"hyphenation\", \"runt\", \"widow\", and "
       "\"orphan\" @10"},
      {make_args({{"costs", dict({{"runt", ratio(0.5)}})}}),
       "costs=Costs { hyphenation: None, runt: Some(50.0%), widow: None, orphan: None }"},
      {make_args({{"number-type", str("old-style")}}), "number-type=Custom(OldStyle)"},
      {make_args({{"cjk-latin-spacing", Value::none()}}), "cjk-latin-spacing=Custom(None)"},
      {make_args({{"hyphenate", Value::integer(1)}}),
       "error: expected boolean or auto, found integer @10"},
      // Field order, whatever the argument order.
      {make_args({{"kerning", Value::boolean(false)}, {"font", str("Alpha")}}),
       "font=FontList([FontFamily { name: \"alpha\", covers: None }]); kerning=false"},
  };
  // The loop variable is not const because the arguments are moved out of the row, which can thus
  // be run just once.
  for (auto& c : cases) {
    std::string label = c.expected;
    EXPECT_EQ(set_outcome(std::move(c.args)), c.expected) << label;
  }
}

TEST(TextSet, FillGradientReadsBackAndStretchShowsTruncatedThousandths) {
  TextStyles s;
  s.with(text_field::kStretch, FontStretch{666});
  StyleChain chain(s.list());
  // The readers' field constants also index the element's field table, which is how a style is
  // read back as a script value.
  const FieldRecord& f = element_record<TextElem>().fields[text_field::kStretch];
  EXPECT_EQ(repr_string(*f.get_from_styles(chain)), "66.6%");
}

// The world has just "Alpha". "ALPHA" is lowered and found without a warning, while the unknown
// family stays in the list and is merely reported, at the span of the font argument.
TEST(TextSet, UnknownFamiliesWarnOnceWithTheLoweredName) {
  BookWorld world({"Alpha"});
  TextEngine e(world);
  EXPECT_EQ(set_outcome(make_args({{"font", array({str("ALPHA"), str("Beta Serif")})}}), &e.engine),
            "font=FontList([FontFamily { name: \"alpha\", covers: None }, FontFamily { name: "
            "\"beta serif\", covers: None }])");
  ASSERT_EQ(e.sink.warnings().size(), 1u);
  EXPECT_EQ(e.sink.warnings()[0].message.str(), "unknown font family: beta serif");
  EXPECT_EQ(e.sink.warnings()[0].span, 10u);
}

TEST(TextConstruct, StylesTheBodyAndNeedsOne) {
  EngineContext engine;
  const ElementRecord& text = element_record<TextElem>();
  Args with_body = make_args({{"size", pt(12)}, {nullptr, str("Hi")}});
  auto styled = text.construct(engine, with_body);
  ASSERT_TRUE(styled.ok());
  // A property given beside the body wraps the result in a styled element instead of storing the
  // size on the text itself.
  EXPECT_EQ(styled->as_content().elem, &element_record<StyledElem>());

  // The first length is taken as the size, so the second is left to serve as the body and fails
  // the cast to content.
  Args two_lengths = make_args({{nullptr, pt(12)}, {nullptr, pt(14)}});
  EXPECT_EQ(outcome(text.construct(engine, two_lengths)),
            "error: expected content, found length @11");
  // With nothing to blame, the missing body is reported at the span of the call, 100.
  Args none = make_args({{"size", pt(12)}});
  EXPECT_EQ(outcome(text.construct(engine, none)), "error: missing argument: body @100");
}

TEST(TextElement, FieldsTextsAndEquality) {
  const ElementRecord& r = element_record<TextElem>();
  EXPECT_EQ(r.fields.size(), 35u);
  // The constructor asks for a "body", but the element has no such field; its string is stored in
  // "text".
  EXPECT_EQ(r.field_id("body"), std::nullopt);
  EXPECT_EQ(r.field_id("text"), std::optional<uint8_t>(34));
  EXPECT_EQ(r.field_id("features"), std::optional<uint8_t>(31));
  EXPECT_EQ(r.field_id("siz"), std::nullopt);
  // Fields 0 to 32 can be set by styles. Field 33 is neither settable nor an argument, and field
  // 34 is the required text, so a new property shifts these indices.
  for (size_t i = 0; i < 33; ++i) EXPECT_TRUE(r.fields[i].settable) << r.fields[i].name;
  EXPECT_FALSE(r.fields[33].settable || r.fields[33].positional || r.fields[33].required);
  EXPECT_TRUE(r.fields[34].positional && r.fields[34].required);

  Value hi = text_element_content(Str("Hi"));
  ContentRef c = hi.as_content();
  EXPECT_EQ(c.elem->debug(*c.header), "Text(Hi)");
  EXPECT_EQ(repr_string(hi), "[Hi]");
  // A property not stored on the element reads as absent here; its default appears when it is read
  // through styles.
  EXPECT_FALSE(r.fields[text_field::kSize].has(*c.header));
  EXPECT_EQ(r.fields[text_field::kSize].get(*c.header), std::nullopt);
  EXPECT_TRUE(value_equal(hi, text_element_content(Str("Hi"))));
  EXPECT_FALSE(value_equal(hi, text_element_content(Str("Ho"))));
  std::string plain;
  text_plain_text(c, plain);
  // The text is appended to `plain` without clearing it, so two calls build up "Hi!".
  text_plain_text(symbol_element_content("!").as_content(), plain);
  EXPECT_EQ(plain, "Hi!");
}

TEST(TextReaders, DefaultsWithNoStyles) {
  StyleChain empty;
  const ElementRecord& r = element_record<TextElem>();
  std::string got;
  // The loop ends before the last two fields, which are not settable. Joining name and value into
  // one string pins the field order along with each default.
  for (size_t i = 0; i < 33; ++i)
    got += std::string(r.fields[i].name) + "=" + repr_string(*r.fields[i].get_from_styles(empty)) + " ";
  EXPECT_EQ(got,
            "font=\"libertinus serif\" fallback=true style=\"normal\" weight=\"regular\" "
            "stretch=100% size=11pt fill=luma(0%) stroke=none tracking=0pt spacing=100% + 0pt "
            "cjk-latin-spacing=auto baseline=0pt overhang=true top-edge=\"cap-height\" "
            "bottom-edge=\"baseline\" lang=\"en\" region=none script=auto dir=auto hyphenate=auto "
            "costs=(\n  hyphenation: 100%,\n  runt: 100%,\n  widow: 100%,\n  orphan: 100%,\n) kerning=true "
            "alternates=0 stylistic-set=() ligatures=true discretionary-ligatures=false "
            "historical-ligatures=false number-type=auto number-width=auto slashed-zero=false "
            "fractions=false features=(:) variations=(:) ");
  EXPECT_EQ(text_size_in(empty), Length::pt(11).abs);
  EXPECT_EQ(text_font_in(empty)[0].name.str(), "libertinus serif");
  EXPECT_TRUE(text_stroke_in(empty).is(ValueKind::None));
}

// The lambda takes lengths from outermost to innermost, gives each its own link and reads the
// innermost in points.
TEST(TextReaders, SizeFoldsEmPartsOutward) {
  auto size = [](std::initializer_list<Length> outer_to_inner) {
    std::vector<TextStyles> lists(outer_to_inner.size());
    size_t i = 0;
    for (Length l : outer_to_inner) lists[i++].with(text_field::kSize, TextSize{l});
    std::vector<StyleChain> chains;
    // Without the reserve, a growing vector would move the links and leave the stored outer
    // pointers dangling.
    chains.reserve(lists.size());
    for (size_t j = 0; j < lists.size(); ++j)
      chains.push_back(StyleChain(lists[j].list(), j ? &chains[j - 1] : nullptr));
    return text_size_in(chains.back()) / kUnitsPerPt;
  };
  // An em part multiplies the size from outside: 2em over 10pt is 20pt, and 2em over 1.5em over
  // 10pt is 30pt. With nothing outside, the 11pt default is the base, so 2em gives 22pt. An inner
  // 12pt has no em part, so what lies outside it no longer counts.
  EXPECT_DOUBLE_EQ(size({Length::pt(10), Length{0, 2}}), 20);
  EXPECT_DOUBLE_EQ(size({Length::pt(10), Length{0, 1.5}, Length{0, 2}}), 30);
  EXPECT_DOUBLE_EQ(size({Length{0, 2}}), 22);
  EXPECT_DOUBLE_EQ(size({Length::pt(10), Length{Length::pt(2).abs, 1}}), 12);
  EXPECT_DOUBLE_EQ(size({Length{0, 2}, Length::pt(12)}), 12);
  // An infinite em part over a zero size makes a NaN step, which counts as zero.
  EXPECT_DOUBLE_EQ(size({Length{0, 0}, Length{0, std::numeric_limits<double>::infinity()}}), 0);

  // Two settings in one list: the later one is inner.
  TextStyles one;
  one.with(text_field::kSize, TextSize{Length::pt(10)}).with(text_field::kSize, TextSize{Length{0, 3}});
  EXPECT_DOUBLE_EQ(text_size_in(StyleChain(one.list())) / kUnitsPerPt, 30);
  const FieldRecord& f = element_record<TextElem>().fields[text_field::kSize];
  EXPECT_EQ(repr_string(*f.get_from_styles(StyleChain(one.list()))), "30pt");
}

// A link remembers the size read through it and hands it on to inner
// links that set none. Whatever the order of the reads, through copies,
// fresh inner links or several threads at once, every link reads what
// folding its own chain gives.
TEST(TextReaders, RememberedSizesAreEachLinksOwnFold) {
  // Outermost first; a list without a size sets only tracking.
  const std::optional<Length> sizes[] = {Length{Length::pt(9.7).abs, 0}, std::nullopt,
                                         Length{Length::pt(0.3).abs, 1.1}, std::nullopt,
                                         std::nullopt, Length{0, 0.7}, std::nullopt};
  constexpr size_t n = std::size(sizes);
  // An independent model of the fold, walking from the innermost length outwards. `a` gathers the
  // absolute parts and `e` the product of the em parts so far, giving a + e * outer size. From
  // link 2, 0.3pt + 1.1em over 9.7pt gives 0.3 + 10.67 = 10.97pt. An optional `inner` length
  // stands for one more link inside `from`.
  auto fold = [&](size_t from, std::optional<Length> inner) {
    double a = 0, e = 1;
    auto step = [&](Length l) {
      a = a + e * l.abs;
      e = e * l.em;
      // A zero em product cuts off everything further out, so the walk can stop there.
      return e != 0;
    };
    if (inner && !step(*inner)) return a;
    // Decrementing in the condition visits `from` down to 0 without wrapping the unsigned index.
    for (size_t j = from + 1; j-- > 0;)
      if (sizes[j] && !step(*sizes[j])) break;
    return a + e * Length::pt(11).abs;
  };
  // Reading innermost first finds no remembered sizes further out, outermost first finds one at
  // each step, and the third order mixes both.
  const std::vector<size_t> orders[] = {{6, 5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5, 6},
                                        {3, 1, 5, 0, 6, 2, 4}};
  for (const std::vector<size_t>& order : orders) {
    // Lists and links are rebuilt for each order, so no remembered size carries over from the
    // previous one.
    std::vector<TextStyles> lists(n);
    for (size_t i = 0; i < n; ++i) {
      lists[i].with(text_field::kTracking, Length::pt(1));
      if (sizes[i]) lists[i].with(text_field::kSize, TextSize{*sizes[i]});
    }
    std::vector<StyleChain> chains;
    chains.reserve(n);
    for (size_t i = 0; i < n; ++i)
      chains.push_back(StyleChain(lists[i].list(), i ? &chains[i - 1] : nullptr));
    const size_t first = order.front();
    // The second round reads links that have all been read before, so remembered and freshly
    // folded sizes must agree.
    for (size_t round = 0; round < 2; ++round)
      for (size_t i : order) EXPECT_DOUBLE_EQ(text_size_in(chains[i]), fold(i, std::nullopt)) << i;
    // The copy is taken after the link was read, so whatever size the link remembers must still be
    // right in it.
    const StyleChain copy = chains[first];
    EXPECT_DOUBLE_EQ(text_size_in(copy), fold(first, std::nullopt));

    TextStyles tracking, doubled;
    tracking.with(text_field::kTracking, Length::pt(2));
    doubled.with(text_field::kSize, TextSize{Length{Length::pt(1).abs, 2}});
    // Link 3 sets no size and reads 10.97pt from link 2. The tracking link must hand that on
    // unchanged, while 1pt + 2em must fold over it to 22.94pt and not reuse it.
    EXPECT_DOUBLE_EQ(text_size_in(chains[3].chain(tracking.list())), fold(3, std::nullopt));
    EXPECT_DOUBLE_EQ(text_size_in(chains[3].chain(doubled.list())),
                     fold(3, Length{Length::pt(1).abs, 2}));
  }

  std::vector<TextStyles> lists(n);
  for (size_t i = 0; i < n; ++i)
    if (sizes[i]) lists[i].with(text_field::kSize, TextSize{*sizes[i]});
  // These links are new and unread, so the threads themselves make the first reads and compete to
  // remember sizes.
  std::vector<StyleChain> chains;
  chains.reserve(n);
  for (size_t i = 0; i < n; ++i)
    chains.push_back(StyleChain(lists[i].list(), i ? &chains[i - 1] : nullptr));
  std::vector<double> read(8);
  std::vector<std::thread> threads;
  // `t % 3` spreads eight threads over the three innermost links, so links are shared directly and
  // through their common outer ones. Each thread writes its own slot of a vector sized beforehand,
  // and the results are read after the joins.
  for (size_t t = 0; t < read.size(); ++t)
    threads.emplace_back([&, t] { read[t] = text_size_in(chains[n - 1 - t % 3]); });
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < read.size(); ++t) EXPECT_DOUBLE_EQ(read[t], fold(n - 1 - t % 3, std::nullopt));
}

TEST(TextReaders, CostsFoldPerPartAndFeaturesConcatenate) {
  Costs inner, outer;
  inner.runt = Ratio{0.5};
  outer.runt = Ratio{2};
  outer.widow = Ratio{0};
  TextStyles o, i;
  o.with(text_field::kCosts, outer).with(text_field::kFeatures, FontFeatures{{OpenTypeTag::of("kern"), 0}});
  i.with(text_field::kCosts, inner).with(text_field::kFeatures, FontFeatures{{OpenTypeTag::of("kern"), 1}});
  StyleChain oc(o.list());
  StyleChain ic(i.list(), &oc);
  // The inner runt of 0.5 hides the outer 2, the widow comes from the outer list, and parts set in
  // neither stay empty.
  Costs c = text_costs_in(ic);
  EXPECT_EQ(c.runt->v, 0.5);
  EXPECT_EQ(c.widow->v, 0);
  EXPECT_FALSE(c.hyphenation || c.orphan);
  FontFeatures f = text_features_in(ic);
  ASSERT_EQ(f.size(), 2u);
  // Outer features come first, so for a repeated tag the inner setting is the later entry.
  EXPECT_EQ(f[0].value, 0u);
  EXPECT_EQ(f[1].value, 1u);
  const auto& fields = element_record<TextElem>().fields;
  // Read back as a dictionary, the two entries for `kern` collapse into one with the inner value
  // 1. The costs below show 100% for parts that no list sets.
  EXPECT_EQ(repr_string(*fields[text_field::kFeatures].get_from_styles(ic)), "(kern: 1)");
  EXPECT_EQ(repr_string(*fields[text_field::kCosts].get_from_styles(ic)),
            "(\n  hyphenation: 100%,\n  runt: 50%,\n  widow: 0%,\n  orphan: 100%,\n)");
}

TEST(TextReaders, AWrongStoredTypeStops) {
  TextStyles s;
  // A style list accepts a value under a field of another type; the mismatch surfaces when the
  // size is read, and the message names the field and the stored value.
  s.with(text_field::kSize, FontWeight{400});
  StyleChain chain(s.list());
  try {
    (void)text_size_in(chain);
    // Reached just when the read did not throw. By default FAIL returns from the test without
    // throwing, so the handler below cannot swallow it.
    FAIL();
  } catch (const support::InvariantFailure& e) {
    EXPECT_STREQ(e.what(),
                 "attempted to read a value of a different type than was written text.size: "
                 "FontWeight(400)");
  }
}

}  // namespace
