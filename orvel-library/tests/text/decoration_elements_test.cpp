// Strike, overline and highlight, and the decorations list their rules leave
// on text.
#include <gtest/gtest.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/text/highlight.h"
#include "orvel-library/text/strike.h"
#include "orvel-library/text/text_decoration.h"
#include "text_fixtures.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

// Pure red without a thickness, so that a stroke made from it leaves its thickness open for
// folding. It prints as rgb("#ff0000") in the expected strings.
Value decoration_elements_red() {
  Color c;
  c.process = ProcessColor{ColorSpace::Rgb, {1, 0, 0, 1}};
  return Value::color(c);
}
Value decoration_elements_body() { return text_element_content(Str("x")); }

// Constructs the element and prints every field as name=value in the order of the record, or
// returns the error text if construction fails. Each value is read through the style chain. With
// the default empty chain, fields that were not given show their built-in defaults.
template <class E>
std::string fields_read(Args args, const StyleChain& chain = StyleChain()) {
  EngineContext engine;
  const ElementRecord& r = element_record<E>();
  auto made = r.construct(engine, args);
  if (!made) return diag_text(made.error());
  std::string out;
  for (const FieldRecord& f : r.fields) {
    if (!out.empty()) out += " ";
    out += std::string(f.name) + "=" + repr_string(*f.get_or_style(*made->as_content().header, chain));
  }
  return out;
}

// Constructs an element and stores its content in slot, which keeps it alive. The returned
// reference points into that content, so the slot must outlive it, and each element in a test
// needs a slot of its own.
template <class E>
const E& decoration_elements_construct(Value& slot, Args args) {
  EngineContext engine;
  auto made = element_record<E>().construct(engine, args);
  support::expect(made.ok(), "the element constructs");
  slot = *made;
  return static_cast<const E&>(*slot.as_content().header);
}

// Applies a set rule for the element and returns the styles it produces, from which the tests
// build the chain that stands for the surrounding document.
template <class E>
Styles decoration_elements_set_rule(Args args) {
  EngineContext engine;
  auto styles = element_record<E>().set(engine, args);
  support::expect(styles.ok(), "the set rule applies");
  return *styles;
}

TEST(Strike, FieldsDefaultsAndErrors) {
  EXPECT_EQ(fields_read<StrikeElem>(make_args({{nullptr, decoration_elements_body()}})),
            "stroke=auto offset=auto extent=0pt background=false body=[x]");
  // A negative offset is accepted and kept as it is. The evade field appears here but not in the
  // strike's list above.
  EXPECT_EQ(fields_read<OverlineElem>(make_args({{"offset", pt(-7.5)}, {nullptr, decoration_elements_body()}})),
            "stroke=auto offset=-7.5pt extent=0pt evade=true background=false body=[x]");
  EXPECT_EQ(fields_read<StrikeElem>(make_args({})), "error: missing argument: body @100");
  EXPECT_EQ(fields_read<StrikeElem>(make_args({{"offset", str("x")}, {nullptr, decoration_elements_body()}})),
            "error: expected length or auto, found string @10");
  EXPECT_EQ(fields_read<StrikeElem>(make_args({{"stroke", str("x")}, {nullptr, decoration_elements_body()}})),
            "error: expected length, color, gradient, tiling, dictionary, stroke, or auto, found "
            "string @10");
  for (const ElementRecord* r : {&element_record<StrikeElem>(), &element_record<OverlineElem>()})
    EXPECT_EQ(r->capabilities, (CapabilitySet{Capability::Locatable, Capability::Tagged}));
  // A set rule needs no body and yields one property for each argument given. The fields count
  // from 0 as stroke, offset, extent, background, so the two properties refer to fields 2 and 3.
  const Styles set = decoration_elements_set_rule<StrikeElem>(make_args({{"extent", pt(2)}, {"background", Value::boolean(true)}}));
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set[0].property()->field, 2);
  EXPECT_EQ(set[1].property()->field, 3);
}

// The element gives only a thickness and the set rule only a paint. Folding fills the gap in the
// inner stroke from the outer one, which gives 2pt in red, where plain overriding would lose the
// colour.
TEST(Strike, TheStrokeFoldsOverTheSetRulesStroke) {
  const Styles red_rule = decoration_elements_set_rule<StrikeElem>(make_args({{"stroke", decoration_elements_red()}}));
  const StyleChain chain(red_rule);
  Value slot;
  const StrikeElem& thick = decoration_elements_construct<StrikeElem>(slot, make_args({{"stroke", pt(2)}, {nullptr, decoration_elements_body()}}));
  EXPECT_EQ(repr_string(*element_record<StrikeElem>().fields[0].get_or_style(thick, chain)),
            "2pt + rgb(\"#ff0000\")");
  // The decoration placed on text must fold its stroke in the same way as the field read above.
  const Decoration d = strike_decoration(thick, chain);
  const auto& line = std::get<DecorationLine::Strikethrough>(d.line.v);
  EXPECT_EQ(repr_string(FieldType<DecoStroke>::to_value(line.stroke)),
            "2pt + rgb(\"#ff0000\")");

  // An inner auto keeps the automatic line.
  Value auto_slot;
  // Auto is a complete value and not a gap to fill, so the red stroke of the set rule does not
  // show through.
  const StrikeElem& automatic =
      decoration_elements_construct<StrikeElem>(auto_slot, make_args({{"stroke", Value::auto_()}, {nullptr, decoration_elements_body()}}));
  EXPECT_EQ(repr_string(*element_record<StrikeElem>().fields[0].get_or_style(automatic, chain)), "auto");
  EXPECT_TRUE(std::get<DecorationLine::Strikethrough>(strike_decoration(automatic, chain).line.v)
                  .stroke.is_auto());
}

// Relative lengths are resolved when the decoration is made, at the text size found in the chain.
// With a size of 10pt, the offset of 1pt - 0.5em is 1 - 5 = -4pt, and the extent of 0.2em is 2pt.
TEST(Strike, LengthsResolveAtTheTextSize) {
  TextStyles size;
  size.with(text_field::kSize, TextSize{Length::pt(10)});
  const StyleChain chain(size.list());
  Value slot;
  const OverlineElem& over = decoration_elements_construct<OverlineElem>(
      slot, make_args({{"offset", Value::length(Length{Length::pt(1).abs, -0.5})},
                       {"extent", Value::length(Length{0, 0.2})},
                       {"evade", Value::boolean(false)},
                       {nullptr, decoration_elements_body()}}));
  const Decoration d = overline_decoration(over, chain);
  const auto& line = std::get<DecorationLine::Overline>(d.line.v);
  EXPECT_DOUBLE_EQ(*line.offset, Length::pt(-4).abs);
  EXPECT_DOUBLE_EQ(d.extent, Length::pt(2).abs);
  EXPECT_FALSE(line.evade);
  Value plain_slot;
  const StrikeElem& plain = decoration_elements_construct<StrikeElem>(plain_slot, make_args({{nullptr, decoration_elements_body()}}));
  const Decoration auto_offset = strike_decoration(plain, chain);
  // An automatic offset stays empty in the decoration instead of turning into a number, so it
  // remains distinct from an explicit offset of zero.
  EXPECT_FALSE(std::get<DecorationLine::Strikethrough>(auto_offset.line.v).offset.has_value());
  EXPECT_EQ(auto_offset.extent, 0);
}

TEST(Highlight, FieldsDefaultsAndErrors) {
  EXPECT_EQ(fields_read<HighlightElem>(make_args({{nullptr, decoration_elements_body()}})),
            "fill=rgb(\"#fffd11a1\") stroke=(:) top-edge=\"ascender\" bottom-edge=\"descender\" "
            "extent=0pt radius=(:) body=[x]");
  // A uniform radius reads back as one relative length, equal to the 2pt given.
  Value radius_slot;
  const HighlightElem& round =
      decoration_elements_construct<HighlightElem>(radius_slot, make_args({{"radius", pt(2)}, {nullptr, decoration_elements_body()}}));
  // Field 5 is the radius, read here from the element alone without any styles. It prints with a
  // 0% part because it is a relative length, yet it still compares equal to the plain length.
  const Value radius = *element_record<HighlightElem>().fields[5].get(round);
  EXPECT_EQ(repr_string(radius), "0% + 2pt");
  EXPECT_TRUE(value_equal(radius, pt(2)));
  EXPECT_EQ(element_record<HighlightElem>().capabilities,
            (CapabilitySet{Capability::Locatable, Capability::Tagged}));

  // Each case sets one bad field and supplies a valid body, so the bad field is the only thing to
  // report.
  struct Case {
    const char* field;
    Value value;
    const char* error;
  };
  // The two edges accept different names: "descender" is listed for the bottom edge but refused
  // for the top. A string outside the list gets an error without a "found" part, while a value of
  // the wrong type is named, as with the boolean.
  const Case cases[] = {
      {"fill", pt(1), "error: expected color, gradient, tiling, or none, found length @10"},
      {"stroke", str("x"),
       "error: expected length, color, gradient, tiling, dictionary, stroke, or none, found string @10"},
      {"top-edge", str("descender"),
       "error: expected \"ascender\", \"cap-height\", \"x-height\", \"baseline\", \"bounds\", or length @10"},
      {"bottom-edge", Value::boolean(true),
       "error: expected \"baseline\", \"descender\", \"bounds\", or length, found boolean @10"},
      {"radius", str("x"), "error: expected relative length or dictionary, found string @10"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fields_read<HighlightElem>(make_args({{c.field, c.value}, {nullptr, decoration_elements_body()}})), c.error)
        << c.field;
  EXPECT_EQ(fields_read<HighlightElem>(make_args({{"fill", decoration_elements_red()}})), "error: missing argument: body @100");
}

// The set rule gives a red stroke and a 1pt radius on all sides and corners, and the element then
// sets one side and one corner. The merge has to work on each side and corner separately.
TEST(Highlight, StrokeFoldsPerSideAndRadiusPerCorner) {
  Styles rules = decoration_elements_set_rule<HighlightElem>(make_args({{"stroke", decoration_elements_red()}, {"radius", pt(1)}}));
  const StyleChain chain(rules);
  Value slot;
  const HighlightElem& own = decoration_elements_construct<HighlightElem>(
      slot, make_args({{"stroke", dict({{"left", pt(2)}})},
                       {"radius", dict({{"top-left", pt(3)}})},
                       {nullptr, decoration_elements_body()}}));
  const ElementRecord& r = element_record<HighlightElem>();
  // The left side keeps its thickness and takes the set rule's paint; the
  // sides the element leaves unset take the set rule's stroke whole.
  EXPECT_EQ(repr_string(*r.fields[1].get_or_style(own, chain)),
            "(\n  left: 2pt + rgb(\"#ff0000\"),\n  top: rgb(\"#ff0000\"),\n  right: rgb(\"#ff0000\"),\n"
            "  bottom: rgb(\"#ff0000\"),\n)");
  // A radius replaces and does not add up: the top-left corner is 3pt, not 3 + 1 = 4pt, and the
  // other three corners keep the 1pt of the set rule.
  EXPECT_EQ(repr_string(*r.fields[5].get_or_style(own, chain)),
            "(\n  top-left: 0% + 3pt,\n  top-right: 0% + 1pt,\n  bottom-right: 0% + 1pt,\n"
            "  bottom-left: 0% + 1pt,\n)");
  // Without the element's own values the set rule's read back as one value.
  Value plain_slot;
  const HighlightElem& plain = decoration_elements_construct<HighlightElem>(plain_slot, make_args({{nullptr, decoration_elements_body()}}));
  // When all four sides or corners agree, the value is read back as a single one and not as a
  // dictionary.
  EXPECT_EQ(repr_string(*r.fields[1].get_or_style(plain, chain)), "rgb(\"#ff0000\")");
  EXPECT_EQ(repr_string(*r.fields[5].get_or_style(plain, chain)), "0% + 1pt");
}

TEST(Decorations, AppliedInFrontAndReadOutermostFirst) {
  // The extents 1, 2 and 3 differ so that they can identify each decoration in the lists read back
  // below.
  const Decoration strike{{DecorationLine::Strikethrough{}}, 1};
  const Decoration under{{DecorationLine::Underline{}}, 2};
  const Decoration over{{DecorationLine::Overline{}}, 3};
  // An underline around a strike around x: the strike's rule runs first.
  const Value inner = apply_decoration(decoration_elements_body(), strike);
  // Applying a second decoration to content that is already styled leaves both in the style list
  // of the one outer styled element, which is why a chain over that single list finds two entries.
  const Value both = apply_decoration(inner, under);
  const auto& styled = static_cast<const StyledElem&>(*both.as_content().header);
  const StyleChain one_list(styled.styles.v.as_styles());
  const Decorations list = text_decorations_in(one_list);
  ASSERT_EQ(list.size(), 2u);
  // The index tells which line alternative the variant holds, 0 for an underline and 1 for a
  // strikethrough. The decoration applied last comes first in the list.
  EXPECT_EQ(list[0].line.v.index(), 0u);  // the underline
  EXPECT_EQ(list[1].line.v.index(), 1u);  // the strike

  // Across links of a chain: the outer link's entries come first.
  TextStyles outer;
  outer.with(text_field::kDecorations, Decorations(over));
  const StyleChain outer_chain(outer.list());
  // The overline is in the outer link and the list with the other two in the inner one. Reading
  // from the outside in therefore gives extents 3, 2, 1.
  const StyleChain chain = outer_chain.chain(styled.styles.v.as_styles());
  const Decorations three = text_decorations_in(chain);
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[0].extent, 3);
  EXPECT_EQ(three[1].extent, 2);
  EXPECT_EQ(three[2].extent, 1);
  // A chain without styles gives an empty list.
  EXPECT_TRUE(text_decorations_in(StyleChain()).empty());

  // Equality covers both the kind of line and the shared settings: the last comparison uses two
  // strikethroughs that differ only in extent, 1 against 2.
  EXPECT_TRUE(decoration_eq(strike, strike));
  EXPECT_FALSE(decoration_eq(strike, under));
  EXPECT_FALSE(decoration_eq(strike, Decoration{{DecorationLine::Strikethrough{}}, 2}));
  // The decoration is part of the content's hash, so the same body with different decorations
  // hashes differently.
  EXPECT_NE(hash128_of(apply_decoration(decoration_elements_body(), strike)), hash128_of(apply_decoration(decoration_elements_body(), under)));
}

}  // namespace
