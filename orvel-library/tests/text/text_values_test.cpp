/*
 * Pins how loosely typed values become text settings and how those settings are read back for
 * shaping. The casts return either a typed value or an error with hints, and `result_text`
 * flattens both into one string so that a table can hold either outcome. The reading side builds a
 * style list, wraps it in a `StyleChain` and asks a resolver for the combined result, in which
 * deltas add up and toggles cancel. The last tests follow the same set, construct and read steps
 * for two elements through their records.
 */
#include <gtest/gtest.h>

#include "orvel-library/foundations/hash.h"
#include "orvel-library/math/lr.h"
#include "orvel-library/text/dict_take.h"
#include "orvel-library/text/math_text_edge_styles.h"
#include "orvel-library/text/shaping.h"
#include "text_fixtures.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// Entry 0 of the error is the message and the later ones are hints, joined with " | ". The
// argument `ok` is evaluated before the call, even for a failed result, so callers must guard
// their own dereference with `r ? ... : ""`.
template <class T>
std::string result_text(const HintedResult<T>& r, std::string ok) {
  if (r) return ok;
  std::string out = "error: " + r.error()[0].str();
  for (size_t i = 1; i < r.error().size(); ++i) out += " | " + r.error()[i].str();
  return out;
}

// A tag holds four characters. Shorter input is padded on the right, so "ss1" is read back as "ss1
// ", and spaces already at the end are accepted as that padding. A space before or between letters
// is refused. For a character outside printable ASCII the error quotes the whole cluster.
TEST(OpenTypeTags, LengthsPaddingAndPrintableAscii) {
  struct Case {
    Value v;
    const char* expected;
  } cases[] = {
      {str("liga"), "liga"},
      {str("ss1"), "ss1 "},
      {str("ab  "), "ab  "},
      {str(""), "error: tag must be one to four characters in length | found 0 characters"},
      {str("ligat"), "error: tag must be one to four characters in length | found 5 characters"},
      {str(" ab"), "error: spaces may only appear as padding following a tag"},
      {str("a b"), "error: spaces may only appear as padding following a tag"},
      {str("l\u00e9"),
       "error: tag may contain only printable ASCII characters | found invalid cluster "
       "`\"\u00e9\"`"},
      {Value::integer(1), "error: expected string, found integer"},
  };
  for (const auto& c : cases) {
    auto r = tag_from_value(c.v);
    EXPECT_EQ(result_text(r, r ? std::string(r->text()) : ""), c.expected);
  }
}

// The array form switches each listed feature on with value 1, while the dictionary form carries
// explicit numbers. Errors from a single entry gain a hint with its index and its text, so a bad
// tag can be found in a long list.
TEST(OpenTypeTags, FeatureAndVariationLists) {
  auto features = [](Value v) {
    auto r = cast_font_features(std::move(v));
    return result_text(r, r ? FieldType<FontFeatures>::debug(*r) : "");
  };
  EXPECT_EQ(features(array({str("frac")})), "FontFeatures([(Tag(frac), 1)])");
  // The string is taken as a tag in full, not split at "=", so it fails on its six characters. The
  // added hint points to the dictionary form, where the value has its own place.
  EXPECT_EQ(features(array({str("liga=0")})),
            "error: tag must be one to four characters in length | found 6 characters | occurred "
            "in tag at index 0 (`\"liga=0\"`) | to set features with custom values, consider "
            "supplying a dictionary");
  EXPECT_EQ(features(dict({{"calt", Value::integer(0)}, {"swsh", Value::integer(2)}})),
            "FontFeatures([(Tag(calt), 0), (Tag(swsh), 2)])");
  EXPECT_EQ(features(dict({{"calt", Value::integer(-1)}})),
            "error: number must be at least zero | occurred in tag at index 0 (`\"calt\"`)");
  EXPECT_EQ(features(Value::integer(1)), "error: expected array or dictionary, found integer");

  // Variations need a number for each axis, so only a dictionary is accepted and even an empty
  // array is an error.
  auto variations = [](Value v) {
    auto r = cast_font_variations(std::move(v));
    return result_text(r, r ? FieldType<FontVariations>::debug(*r) : "");
  };
  EXPECT_EQ(variations(dict({{"wght", Value::integer(400)}})),
            "FontVariations([(Tag(wght), AxisValue(400))])");
  EXPECT_EQ(variations(dict({{"wght", str("bold")}})),
            "error: expected float, found string | occurred in tag at index 0 (`\"wght\"`)");
  EXPECT_EQ(variations(array({})), "error: expected dictionary, found array");

  // Three pairs spill from the inline room and keep their order.
  FontFeatures three{{OpenTypeTag::of("a"), 1}, {OpenTypeTag::of("b"), 2}};
  // `append` keeps the repeated tag, giving a=1, b=2, a=3. Conversion to a dictionary then lets
  // the later value win while the key stays at its first position, so "a" prints first with 3. The
  // keys show their padding.
  three.append(FontFeatures{{OpenTypeTag::of("a"), 3}});
  EXPECT_EQ(repr_string(font_features_into_value(three)), "(\"a   \": 3, \"b   \": 2)");
}

// Checks which values may limit the letters a font family covers. A regex is tried on one letter
// at a time, so only patterns that stand for a single character are accepted. The family name is
// stored in lower case, as "Noto" becoming "noto" shows.
TEST(FontFamilies, CoverageRegexesAndDictionaries) {
  auto family = [](Value covers) {
    auto r = cast_font_family(dict({{"name", str("Noto")}, {"covers", covers}}));
    return result_text(r, r ? repr_string(font_family_into_value(*r)) : "");
  };
  // The compile result is dereferenced without a check, so a pattern passed here must be valid.
  // The refusals tested below come from the coverage rule and not from the regex compiler.
  auto regex = [](const char* p) { return regex_value(*compile_regex(p)); };
  const char* refused =
      "error: coverage regex may only use dot, letters, and character classes | the regex is "
      "applied to each letter individually";
  EXPECT_EQ(family(regex("\\d")), "(name: \"noto\", covers: regex(\"\\\\d\"))");
  // Each pattern matches one character: a dot, a letter, an escape or a single class. In `[]a]`
  // the first closing bracket is a literal member of the class. Comparing five characters is
  // enough to tell a dictionary from an error.
  for (const char* ok : {".", "\\p{Han}", "\\pL", "a", "\\.", "[a-z\\d]", "[]a]", "\\x41", "\u4e00"})
    EXPECT_EQ(family(regex(ok)).substr(0, 5), "(name") << ok;
  // These all compile but go beyond one plain character: repetition, a sequence, a group,
  // alternation, anchors and an inline flag.
  for (const char* bad : {"\\d+", "ab", "(a)", "a|b", "^", "[a-z]b", "(?i)a", "\\b"})
    EXPECT_EQ(family(regex(bad)), refused) << bad;
  EXPECT_EQ(family(str("latin-in-cjk")), "(name: \"noto\", covers: \"latin-in-cjk\")");
  // The keyword is matched with case. The first 39 characters end just after "or regex", so the
  // rest of the message is left unchecked.
  EXPECT_EQ(family(str("Latin-In-CJK")).substr(0, 39), "error: expected \"latin-in-cjk\" or regex");

  // The missing `name` is reported, not the unknown "x", so required keys are taken before
  // leftovers are examined. In the next case `name` is present, and both leftovers appear in one
  // error.
  auto r = cast_font_family(dict({{"x", Value::integer(1)}}));
  EXPECT_EQ(result_text(r, ""), "error: dictionary does not contain key \"name\"");
  r = cast_font_family(dict({{"name", str("A")}, {"x", Value::none()}, {"y", Value::none()}}));
  EXPECT_EQ(result_text(r, ""),
            "error: unexpected keys \"x\" and \"y\", valid keys are \"name\" and \"covers\"");
}

TEST(DictHelpers, TakeFinishAndMessages) {
  Value d = dict({{"a", Value::integer(1)}, {"b", Value::integer(2)}, {"c", Value::integer(3)}});
  // The copy is made before the take so that the test can show value semantics: removing "a" from
  // `d` leaves all three entries in `shared`.
  Value shared = d;
  EXPECT_EQ(dict_take(d, "a")->as_int(), 1);
  EXPECT_EQ(repr_string(d), "(b: 2, c: 3)");
  EXPECT_EQ(repr_string(shared), "(a: 1, b: 2, c: 3)");
  // The key is quoted and escaped in the message, so a quote inside it cannot be mistaken for its
  // end.
  EXPECT_EQ(dict_take(d, "z\"").error().str(), "dictionary does not contain key \"z\\\"\"");
  Value one = dict({{"x", Value::integer(1)}});
  EXPECT_EQ(dict_take(one, "x")->as_int(), 1);
  // `dict_finish` accepts the dictionary because its single key was taken just before; keys still
  // present would be the unexpected ones.
  EXPECT_TRUE(dict_finish(one, {"x"}).ok());

  std::vector<std::string_view> x = {"x"}, valid = {"name", "covers"}, abc = {"a", "b", "c"};
  std::span<const std::string_view> valid_span(valid);
  // The list of valid keys is passed by pointer, and a null pointer leaves that half of the
  // message out, as the next check shows.
  EXPECT_EQ(unexpected_key_error(x, &valid_span).str(),
            "unexpected key \"x\", valid keys are \"name\" and \"covers\"");
  EXPECT_EQ(unexpected_key_error(x, nullptr).str(), "unexpected key \"x\"");
  EXPECT_EQ(join_quoted_list(abc), "\"a\", \"b\", and \"c\"");
  EXPECT_EQ(join_quoted_list({}), "");
  // The ratio is multiplied by 100 and whole results keep one decimal. Very small values switch to
  // exponent form: 1e-7 becomes 1e-5 percent.
  EXPECT_EQ(ratio_display(0.25), "25.0%");
  EXPECT_EQ(ratio_display(0), "0.0%");
  EXPECT_EQ(ratio_display(1e-7), "1e-5%");
}

// Language and region are independent settings. A missing language counts as "en" and a missing
// region adds nothing, so a region alone still yields "en-gb". The region is written in lower
// case.
TEST(LanguageTag, LanguageAndRegion) {
  auto tag = [](std::optional<const char*> lang, std::optional<const char*> region) {
    TextStyles s;
    if (lang) s.with(text_field::kLang, *cast_lang(str(*lang)));
    if (region) s.with(text_field::kRegion, *cast_region(str(*region)));
    return text_language_tag(StyleChain(s.list()));
  };
  EXPECT_EQ(tag(std::nullopt, std::nullopt), "en");
  EXPECT_EQ(tag("de", "CH"), "de-ch");
  EXPECT_EQ(tag(std::nullopt, "GB"), "en-gb");
}

TEST(ShapingInputs, DefaultsFamiliesAndVariant) {
  StyleChain empty;
  FontFamilies families = resolve_font_list(empty);
  std::string names;
  // The chosen families and the fallback families are separate lists, and "|" marks the border.
  // The default family appears on both sides because the fallback list is not filtered against the
  // first.
  for (const auto& f : families.list) names += f.name.str() + ",";
  names += "|";
  for (const auto& f : families.fallback) names += f.name.str() + ",";
  EXPECT_EQ(names,
            "libertinus serif,|new computer modern math,libertinus serif,twitter color emoji,"
            "noto color emoji,apple color emoji,segoe ui emoji,");
  EXPECT_EQ(resolve_font_variant(empty), (FontVariant{FontStyle::Normal, 400, 1000}));
  EXPECT_TRUE(collect_font_features(empty).empty());

  TextStyles no_fallback;
  no_fallback.with(text_field::kFallback, false);
  EXPECT_TRUE(resolve_font_list(StyleChain(no_fallback.list())).fallback.empty());

  // Deltas are summed over the whole chain and added to the base weight, and the outcome is
  // clamped to 100 through 900: 700 + 3 * 300 = 1600 gives 900. The sum needs care at both ends of
  // the range. Two deltas of 5e18 exceed a signed 64-bit integer, so the addition has to stop at
  // the limit instead of overflowing.
  auto weight = [](uint16_t w, std::initializer_list<int64_t> deltas) {
    TextStyles s;
    s.with(text_field::kWeight, FontWeight{w});
    for (int64_t d : deltas) s.with(text_field::kWeightDelta, WeightDelta{d});
    return resolve_font_variant(StyleChain(s.list())).weight;
  };
  EXPECT_EQ(weight(700, {300, 300, 300}), 900);
  EXPECT_EQ(weight(100, {-1000}), 100);
  EXPECT_EQ(weight(400, {40000}), 900);
  EXPECT_EQ(weight(900, {-40000}), 100);
  // Huge deltas saturate instead of wrapping to a thin weight.
  EXPECT_EQ(weight(400, {5000000000000000000, 5000000000000000000}), 900);

  // Each toggle flips the style, so an even number cancels out. One toggle turns normal into
  // italic and oblique into normal.
  auto style = [](FontStyle base, int toggles) {
    TextStyles s;
    s.with(text_field::kStyle, base);
    for (int i = 0; i < toggles; ++i) s.with(text_field::kItalicToggle, ItalicToggle{true});
    return resolve_font_variant(StyleChain(s.list())).style;
  };
  EXPECT_EQ(style(FontStyle::Normal, 1), FontStyle::Italic);
  EXPECT_EQ(style(FontStyle::Normal, 2), FontStyle::Normal);
  EXPECT_EQ(style(FontStyle::Oblique, 1), FontStyle::Normal);
}

TEST(ShapingInputs, FeatureOrder) {
  auto features = [](const TextStyles& s) {
    std::string out;
    for (const auto& f : collect_font_features(StyleChain(s.list())))
      out += std::string(f.tag.text()) + "=" + std::to_string(f.value) + " ";
    return out;
  };
  // Set numbers are given as 20, 1, 5 but come out ascending, with two digits in the tag.
  TextStyles sets;
  sets.with(text_field::kStylisticSet, *cast_stylistic_sets(array(
      {Value::integer(20), Value::integer(1), Value::integer(5)})));
  EXPECT_EQ(features(sets), "ss01=1 ss05=1 ss20=1 ");
  // Explicit features are emitted last, after those derived from other settings, although they
  // were styled first here. Both "kern=0" and "kern=1" therefore appear, with the explicit one in
  // the later position.
  TextStyles off;
  off.with(text_field::kFeatures, FontFeatures{{OpenTypeTag::of("kern"), 1}})
      .with(text_field::kLigatures, false)
      .with(text_field::kKerning, false);
  EXPECT_EQ(features(off), "kern=0 liga=0 clig=0 kern=1 ");
  // `Smallcaps::All` needs two features, one for lowercase and one for capitals. The alternate
  // number is passed on as the value of "salt".
  TextStyles caps;
  caps.with(text_field::kSmallcapsMode, SmallcapsMode{Smallcaps::All})
      .with(text_field::kAlternates, Alternates{3});
  EXPECT_EQ(features(caps), "smcp=1 c2sc=1 salt=3 ");
}

TEST(MathTextEdgeStyles, BoundsEdgesWithoutOverhang) {
  const Styles& s = math_text_edge_styles();
  // Comparing addresses shows that repeated calls return the same list and do not build a new one.
  EXPECT_EQ(&s, &math_text_edge_styles());
  ASSERT_EQ(s.size(), 3u);
  StyleChain chain(s);
  const auto& fields = element_record<TextElem>().fields;
  // `get_from_styles` consults no element, only the chain and then the default, so these values
  // show what the shared list contributes.
  EXPECT_EQ(repr_string(*fields[text_field::kTopEdge].get_from_styles(chain)), "\"bounds\"");
  EXPECT_EQ(repr_string(*fields[text_field::kBottomEdge].get_from_styles(chain)), "\"bounds\"");
  EXPECT_EQ(repr_string(*fields[text_field::kOverhang].get_from_styles(chain)), "false");
  EXPECT_EQ(s[0].property()->field, text_field::kTopEdge);
  EXPECT_EQ(s[2].property()->field, text_field::kOverhang);
}

TEST(SymbolElement, ConstructTextsAndHash) {
  EngineContext engine;
  const ElementRecord& r = element_record<SymbolElem>();
  Args none = make_args({});
  EXPECT_EQ(outcome(r.construct(engine, none)), "error: missing argument: text @100");
  Args integer = make_args({{nullptr, Value::integer(1)}});
  EXPECT_EQ(outcome(r.construct(engine, integer)), "error: expected string, found integer @10");
  // A symbol is accepted where the error above asked for a string, and its character becomes the
  // text.
  Args x = make_args({{nullptr, Value::symbol_single("x")}});
  auto made = r.construct(engine, x);
  ASSERT_TRUE(made.ok());
  ContentRef c = made->as_content();
  EXPECT_EQ(c.elem->debug(*c.header), "SymbolElem { text: \"x\" }");
  EXPECT_EQ(repr_string(*made), "[x]");
  // Each value gets a fresh hasher so that the results are comparable. Constructing through the
  // record and calling `symbol_element_content` directly must give equal hashes for equal text.
  auto hash_of = [](const Value& v) {
    Hasher h;
    hash_value(h, v);
    return h.finish();
  };
  EXPECT_EQ(hash_of(*made), hash_of(symbol_element_content("x")));
  Args set = make_args({});
  EXPECT_TRUE(r.set(engine, set)->empty());
}

TEST(LrSize, ReadsTheChainThenTheDefaultAndMaterializes) {
  const ElementRecord& lr = element_record<LrElem>();
  const FieldRecord& size = lr.fields[0];
  // Only `body` is filled in. `size` must stay unset, or the reads below would return the
  // element's own value and never reach the chain.
  LrElem unset;
  unset.body = ContentValue{empty_content()};
  Value content = make_content(unset);
  StyleChain empty;
  EXPECT_EQ(repr_string(*size.get_from_styles(empty)), "100% + 0pt");

  Styles set;
  // Builds by hand what a set rule would yield: the element record and field index identify the
  // setting, and the value must have the field's type, `Rel`.
  Property p;
  p.element = &lr;
  p.field = 0;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<Rel>>(Rel{Length::pt(2), {0.5}}));
  set.push_back(Style(std::move(p)));
  StyleChain chain(set);
  EXPECT_EQ(repr_string(*size.get_or_style(*content.as_content().header, chain)), "50% + 2pt");
  Value shared = content;
  // Materializing writes the chain's value into the element. Since `shared` refers to the same
  // content, the write must go to a separate copy; afterwards `content` gives 50% + 2pt even with
  // an empty chain.
  size.materialize(content, chain);
  EXPECT_FALSE(size.has(*shared.as_content().header));  // the other share is untouched
  EXPECT_EQ(repr_string(*size.get_or_style(*content.as_content().header, empty)), "50% + 2pt");
}

}  // namespace
