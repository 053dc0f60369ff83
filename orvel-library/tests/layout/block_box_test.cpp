/*
 * Covers the block and box elements and their side strokes: arguments, defaults, folding through
 * styles, equality and hashing. Most tests build an element, read a field through a chain of style
 * lists and compare the printed text. In a stroke fold the inner setting wins, and outer lists
 * supply only the edges and stroke parts still missing. An edge set to none counts as settled and
 * takes nothing more from outside, so results keep none apart from unset.
 */
#include <gtest/gtest.h>

#include "elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/layout/align.h"
#include "orvel-library/layout/block.h"
#include "orvel-library/layout/box.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/readers.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::pt;
using orvel::library::testing::em;
using orvel::library::testing::ratio;
Value block_box_body(const char* text = "x") { return text_element_content(Str(text)); }
using orvel::library::testing::str;
const Value kBlockBoxRed = rgb(1, 0, 0);
const Value kBlockBoxBlue = rgb(0, 0, 1);

const ElementRecord& block() { return element_record<BlockElem>(); }
const ElementRecord& box() { return element_record<BoxElem>(); }


// Casts a value to side strokes and turns it back into a value, so one string checks both
// directions. A failure shows the first message without a span, since no argument is involved.
std::string sides_outcome(const Value& v) {
  auto s = cast_sides_stroke(v);
  if (!s) return "error: " + s.error()[0].str();
  return repr_string(sides_stroke_to_value(*s));
}

}  // namespace

TEST(BlockElement, UnsetFieldsReadTheirDefaults) {
  // Built without arguments, the element reports no field as set, so the values read below must
  // come from defaults.
  Value b = made(block(), {});
  for (const FieldRecord& f : block().fields)
    EXPECT_FALSE(f.has(*b.as_content().header)) << f.name;
  const std::pair<const char*, const char*> expected[] = {
      {"width", "auto"},     {"height", "auto"},  {"breakable", "true"}, {"fill", "none"},
      {"stroke", "(:)"},     {"radius", "(:)"},   {"inset", "(:)"},      {"outset", "(:)"},
      {"above", "auto"},     {"below", "auto"},   {"clip", "false"},     {"sticky", "false"},
      {"body", "none"},      {"spacing", "unset"}};
  for (const auto& [name, value] : expected) EXPECT_EQ(read_field(b, name), value) << name;
  EXPECT_EQ(block().fields.size(), 14u);
  // spacing is accepted as an argument but has no id to look up by name, which is why reading it
  // in the table gives "unset".
  EXPECT_FALSE(block().field_id("spacing"));
  EXPECT_EQ(block().field_id("body"), std::optional<uint8_t>(13));
  EXPECT_EQ(block().field_id("above"), std::optional<uint8_t>(9));
  EXPECT_EQ(repr_string(*block().fields[8].default_value()), "1.2em");
}

TEST(BlockElement, SpacingFillsAnAbsentAboveAndBelow) {
  // The explicit above of 2em wins over spacing, which then fills only below with 1em.
  Value both = made(block(), {{"spacing", em(1)}, {"above", em(2)}});
  EXPECT_EQ(own_field(both, "above"), "2em");
  EXPECT_EQ(own_field(both, "below"), "1em");
  // Without spacing nothing is carried over, so setting above leaves below unset.
  EXPECT_EQ(own_field(made(block(), {{"above", em(2)}}), "below"), "unset");

  // A set rule stores spacing as two separate properties, above and below, which lets later rules
  // replace one and keep the other.
  EXPECT_EQ(set_outcome(block(), make_args({{"spacing", Value::auto_()}})),
            "above=Auto, below=Auto");
  Styles outer = styles(block(), {{"spacing", Value::auto_()}});
  Styles inner = styles(block(), {{"above", pt(5)}});
  StyleChain base(outer);
  StyleChain chain = base.chain(inner);
  Value b = made(block(), {});
  EXPECT_EQ(read_field(b, "above", chain), "5pt");
  // The inner list sets only above, so below is still found in the outer list, where spacing put
  // it.
  EXPECT_EQ(read_field(b, "below", chain), "auto");

  // A ratio or a length keeps its own form in above, whereas width turns a ratio into a relative
  // length and prints both parts.
  EXPECT_EQ(read_field(made(block(), {{"above", ratio(0.5)}}), "above"), "50%");
  EXPECT_EQ(read_field(made(block(), {{"above", pt(2)}}), "above"), "2pt");
  EXPECT_EQ(read_field(made(block(), {{"width", ratio(0.5)}}), "width"), "50% + 0pt");
}

TEST(BlockElement, ArgumentsAndErrors) {
  struct Case {
    std::initializer_list<std::pair<const char*, Value>> items;
    const char* expected;
  };
  // Of two positional arguments the content becomes the body, and the 5 is reported at the first
  // argument's span. For a repeated name the last value wins, as with the inset of 2pt, but an
  // earlier value that cannot be cast still fails the call.
  const Case cases[] = {
      {{{nullptr, Value::integer(5)}, {nullptr, block_box_body()}}, "error: unexpected argument @20"},
      {{{"body", block_box_body()}}, "error: unexpected argument: body @20"},
      {{{"width", Value::fraction(Fr{1})}},
       "error: expected relative length or auto, found fraction @10"},
      {{{"inset", str("a")}, {"inset", pt(2)}},
       "error: expected relative length or dictionary, found string @10"},
      {{{"stroke", Value::auto_()}},
       "error: expected length, color, gradient, tiling, dictionary, stroke, or none, found "
       "auto @10"},
      {{{"inset", pt(1)}, {"inset", pt(2)}}, "block(inset: 0% + 2pt)"},
      {{{nullptr, Value::none()}}, "block(body: none)"},
      {{{nullptr, str("t")}}, "block(body: [t])"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(outcome(construct_elem(block(), make_args(c.items))), c.expected);

  EXPECT_EQ(set_outcome(block(), make_args({{"radius", pt(1)}})), "radius=Corners::splat(Some(1pt))");
  EXPECT_EQ(set_outcome(block(), make_args({{nullptr, block_box_body()}})), "body=Some(Content(Text(x)))");
  // Properties come out in field order, width before clip, although the arguments were given the
  // other way round.
  EXPECT_EQ(set_outcome(block(), make_args({{"clip", Value::boolean(true)}, {"width", pt(1)}})),
            "width=Custom(1pt), clip=true");
}

TEST(BlockElement, StrokesFoldSideBySideAndPartByPart) {
  // Has no stroke of its own, so its reads show what the chain alone yields.
  Value plain = made(block(), {});
  struct Case {
    Value outer;
    Value inner;
    const char* expected;
  };
  // A red outer stroke and a 2pt inner one complete each other, because each sets the part the
  // other lacks. An inner none beats an outer color on its edge, while an outer none adds nothing
  // to an inner 2pt.
  const Case cases[] = {
      {dict({{"top", kBlockBoxBlue}}), dict({{"left", kBlockBoxRed}}),
       "(left: rgb(\"#ff0000\"), top: rgb(\"#0000ff\"))"},
      {dict({{"left", kBlockBoxBlue}}), dict({{"left", Value::none()}}), "(left: none)"},
      {kBlockBoxRed, pt(2), "2pt + rgb(\"#ff0000\")"},
      {pt(1), dict({{"top", Value::none()}}),
       "(left: 1pt, top: none, right: 1pt, bottom: 1pt)"},
      {Value::none(), pt(2), "2pt"},
  };
  for (const Case& c : cases) {
    Styles outer = styles(block(), {{"stroke", c.outer}});
    Styles inner = styles(block(), {{"stroke", c.inner}});
    StyleChain base(outer);
    EXPECT_EQ(read_field(plain, "stroke", base.chain(inner)), c.expected);
    // The element's own value folds over the chain the same way.
    EXPECT_EQ(read_field(made(block(), {{"stroke", c.inner}}), "stroke", base), c.expected);
  }

  // Gives all four edges a full stroke, while the element below sets only the paint of its left
  // edge.
  Styles outer = styles(block(), {{"stroke", dict({{"paint", kBlockBoxBlue},
                                                    {"thickness", pt(3)},
                                                    {"dash", str("dashed")}})}});
  Value own = made(block(), {{"stroke", dict({{"left", kBlockBoxRed}})}});
  // The cast relies on the value having just been built as a block.
  auto* elem = static_cast<const BlockElem*>(own.as_content().header);
  // Reads the typed field so that single edges can be inspected. The left edge keeps its own red
  // and takes thickness and dash from the style, and the top edge takes the style's stroke whole.
  SidesStroke folded = field_get_or_style<&BlockElem::stroke>(*elem, StyleChain(outer)).value();
  EXPECT_EQ(stroke_repr(*folded.left.stroke()),
            "(paint: rgb(\"#ff0000\"), thickness: 3pt, dash: (array: (3pt, 3pt), phase: 0pt))");
  EXPECT_EQ(stroke_repr(*folded.top.stroke()),
            "(paint: rgb(\"#0000ff\"), thickness: 3pt, dash: (array: (3pt, 3pt), phase: 0pt))");
}

TEST(BlockElement, InsetSidesFoldOverOuterRules) {
  // "x" stands for left and right. With the element's own top that sets three sides, and bottom
  // stays out of the result because nothing sets it.
  Styles outer = styles(block(), {{"inset", dict({{"x", pt(5)}})}});
  Value b = made(block(), {{"inset", dict({{"top", pt(2)}})}});
  EXPECT_EQ(read_field(b, "inset", StyleChain(outer)),
            "(left: 0% + 5pt, top: 0% + 2pt, right: 0% + 5pt)");
}

namespace {

SourceResult<Frame> single_a(const ContentValue&, EngineContext&, const Locator&, StyleChain,
                             const LayoutRegion&) {
  return Frame();
}
// Behaves as the routine above but is a separate function, so two blocks can differ in the routine
// alone.
SourceResult<Frame> single_b(const ContentValue&, EngineContext&, const Locator&, StyleChain,
                             const LayoutRegion&) {
  return Frame();
}

}  // namespace

TEST(BlockElement, LayouterBodiesCompareByTheirContent) {
  Value a = block_with_single_layouter(ContentValue{block_box_body("x")}, &single_a);
  Value b = block_with_single_layouter(ContentValue{block_box_body("x")}, &single_b);
  Value c = block_with_single_layouter(ContentValue{block_box_body("y")}, &single_a);
  // Equality looks at the content and not at the routine, though the hash below covers both.
  // Differing hashes therefore do not prove such blocks unequal.
  EXPECT_TRUE(value_equal(a, b));
  EXPECT_FALSE(value_equal(a, c));
  EXPECT_NE(hash128_of(a), hash128_of(b));  // the routine's identity is hashed
  // A body laid out by a routine has no content to show and reads as auto. The block is also made
  // unbreakable, where the default is true.
  EXPECT_EQ(read_field(a, "body"), "auto");
  EXPECT_EQ(read_field(a, "breakable"), "false");
  // The same content held directly as the body is a different kind of body, so the blocks are
  // unequal.
  EXPECT_FALSE(value_equal(a, made(block(), {{nullptr, block_box_body("x")}})));
  EXPECT_NE(block().debug(*a.as_content().header).find("SingleLayouter(BlockSingleCallback"),
            std::string::npos);
}

TEST(BlockElement, UnfoldedLookupsTakeTheInnermost) {
  // With nothing in the chain these lookups return no value instead of the field's default.
  EXPECT_FALSE(block_fill_from_styles(StyleChain()));
  EXPECT_FALSE(block_body_from_styles(StyleChain()));
  Styles outer = styles(block(), {{"fill", kBlockBoxRed}, {nullptr, block_box_body("o")}});
  Styles inner = styles(block(), {{"fill", kBlockBoxBlue}});
  StyleChain base(outer);
  // Both lists set a fill, and the inner blue is taken as it stands.
  auto fill = block_fill_from_styles(base.chain(inner));
  ASSERT_TRUE(fill);
  EXPECT_EQ(paint_repr(*fill), "rgb(\"#0000ff\")");
  // The inner list has no body, so the search goes on to the outer list and finds "o".
  auto body_in = block_body_from_styles(base.chain(inner));
  ASSERT_TRUE(body_in);
  EXPECT_EQ(repr_string(block_contents_content(*body_in).v), "[o]");
}

TEST(SidesStroke, CastsAndReadsBack) {
  struct Case {
    Value v;
    const char* expected;
  };
  // A dictionary is read either as one stroke for every edge, with keys such as paint, or as
  // edges, with keys such as top, and mixing the two makes paint an unexpected key. A more
  // specific key wins: left beats x, and named edges beat rest. A bad value under a valid key is
  // reported ahead of an unexpected key.
  const Case cases[] = {
      {Value::none(), "none"},
      {pt(1), "1pt"},
      {dict({}), "(:)"},
      {dict({{"paint", kBlockBoxRed}, {"thickness", pt(2)}}), "2pt + rgb(\"#ff0000\")"},
      {dict({{"x", pt(1)}, {"left", Value::none()}}), "(left: none, right: 1pt)"},
      {dict({{"rest", pt(1)}, {"left", Value::none()}}),
       "(left: none, top: 1pt, right: 1pt, bottom: 1pt)"},
      {dict({{"top", pt(1)}, {"paint", kBlockBoxRed}}),
       "error: unexpected key \"paint\", valid keys are \"left\", \"top\", \"right\", "
       "\"bottom\", \"x\", \"y\", and \"rest\""},
      {dict({{"top", str("a")}, {"paint", kBlockBoxRed}}),
       "error: expected length, color, gradient, tiling, dictionary, stroke, or none, found "
       "string"},
      {Value::auto_(),
       "error: expected length, color, gradient, tiling, dictionary, stroke, or none, found "
       "auto"},
      {str("a"),
       "error: expected length, color, gradient, tiling, dictionary, stroke, or none, found "
       "string"},
  };
  for (const Case& c : cases) EXPECT_EQ(sides_outcome(c.v), c.expected) << repr_string(c.v);
}

TEST(SidesStroke, EqualityUniformityAndHash) {
  // A default-built value has no edge set, whereas the splat below sets each edge to none. The two
  // must differ in equality, debug form and hash.
  SidesStroke unset;
  SidesStroke none = SidesStroke::splat(SideStroke::none());
  EXPECT_FALSE(sides_stroke_eq(unset, none));
  EXPECT_TRUE(sides_stroke_is_uniform(none));
  EXPECT_EQ(repr_string(sides_stroke_to_value(none)), "none");
  EXPECT_EQ(debug_sides_stroke(none), "Sides::splat(Some(None))");
  EXPECT_EQ(debug_sides_stroke(unset), "Sides::splat(None)");
  auto hash_of = [](const SidesStroke& s) {
    Hasher h;
    hash_sides_stroke(h, s);
    return h.finish();
  };
  EXPECT_NE(hash_of(unset), hash_of(none));
  SidesStroke left = unset;
  left.left = SideStroke::none();
  // One edge set to none must not hash like four, so each edge has to contribute to the hash.
  EXPECT_NE(hash_of(left), hash_of(none));
  // The first 13 characters are enough to show that unequal edges are listed by side and not as a
  // splat.
  EXPECT_EQ(debug_sides_stroke(left).substr(0, 13), "Sides { left:");
}

// Edges share their strokes between copies: a fold that fills parts of a
// shared stroke must copy it, and must see the parts it has already taken.
TEST(SidesStroke, FoldsTakeEachPartOnceAndLeaveSharedStrokesAlone) {
  Value plain = made(block(), {});
  // Holds three parts for the left edge, but only the cap survives, since the lists inside it
  // already give thickness and paint.
  Styles outer = styles(block(), {{"stroke", dict({{"left", dict({{"paint", kBlockBoxBlue},
                                                                  {"thickness", pt(5)},
                                                                  {"cap", str("round")}})}})}});
  Styles middle = styles(block(), {{"stroke", dict({{"left", kBlockBoxRed}, {"top", pt(2)}})}});
  Styles inner = styles(block(), {{"stroke", dict({{"left", pt(1)}, {"top", Value::none()}})}});
  StyleChain base(outer);
  StyleChain mid = base.chain(middle);
  const std::string folded = read_field(plain, "stroke", mid.chain(inner));
  // The left edge takes 1pt from the inner list, red from the middle and the round cap from the
  // outer. Its top is none, because the inner none hides the middle list's 2pt.
  EXPECT_EQ(folded,
            "(\n  left: (paint: rgb(\"#ff0000\"), thickness: 1pt, cap: \"round\"),\n  top: none,\n)");
  // Reading again gives the same, and every list still holds its own value.
  EXPECT_EQ(read_field(plain, "stroke", mid.chain(inner)), folded);
  // Reading each list by itself shows that the folds above wrote nothing back into it.
  EXPECT_EQ(read_field(plain, "stroke", StyleChain(inner)), "(left: 1pt, top: none)");
  EXPECT_EQ(read_field(plain, "stroke", StyleChain(middle)),
            "(left: rgb(\"#ff0000\"), top: 2pt)");

  // A copied edge folded in place leaves the original's stroke as it was.
  LengthStroke thin;
  thin.thickness = Smart<Length>::of(Length::pt(1));
  LengthStroke red;
  red.paint = Smart<Paint>::of(*cast_paint(kBlockBoxRed));
  // A splat puts one stroke on four edges, and copying the value shares that stroke further, so
  // writing to it in place would show through every holder.
  SidesStroke original = SidesStroke::splat(SideStroke::of(thin));
  SidesStroke copy = original;
  // The copy already has a thickness of 1pt and lacks paint, so the fold fills in red and must
  // first give the copy a stroke of its own.
  fold_sides_stroke_into(copy, SidesStroke::splat(SideStroke::of(red)));
  EXPECT_EQ(stroke_repr(*original.left.stroke()), "1pt");
  EXPECT_EQ(stroke_repr(*copy.left.stroke()), "1pt + rgb(\"#ff0000\")");
  // This form returns a new value and leaves its first operand unpainted, as the check after it
  // confirms.
  EXPECT_EQ(stroke_repr(*fold_sides_stroke(original, copy).top.stroke()),
            "1pt + rgb(\"#ff0000\")");
  EXPECT_EQ(stroke_repr(*original.top.stroke()), "1pt");
}

// The chain read that folds every edge at once, past the room it keeps
// inline for each edge's settings: forty lists set the left edge, and only
// the outermost gives paint. It agrees with the field's own read.
TEST(SidesStroke, ChainFoldsReachSettingsBeyondTheInlineRoom) {
  Value plain = made(block(), {});
  std::vector<Styles> lists;
  lists.reserve(40);
  lists.push_back(styles(block(), {{"stroke", dict({{"left", kBlockBoxRed}, {"bottom", pt(3)}})}}));
  // Counts down so that the lists run from 39pt to 1pt going inward. The innermost 1pt wins, and
  // the red is found only after passing all the others.
  for (int i = 38; i >= 0; --i)
    lists.push_back(styles(block(), {{"stroke", dict({{"left", pt(i + 1)}})}}));
  std::vector<StyleChain> links{StyleChain(lists[0])};
  // Reserved before the first call to chain, so the links stay where they are while later links
  // are built from them.
  links.reserve(lists.size());
  for (size_t i = 1; i < lists.size(); ++i) links.push_back(links.back().chain(lists[i]));
  EXPECT_EQ(read_field(plain, "stroke", links.back()),
            "(left: 1pt + rgb(\"#ff0000\"), bottom: 3pt)");
  SidesStroke fallback;
  // The fallback is consulted after all lists. No list sets the right edge, so its none shows
  // through, while top is set in neither place and stays unset.
  fallback.right = SideStroke::none();
  // The field id comes from the property stored in the first list, so the test does not depend on
  // the stroke's position among the fields.
  const SidesStroke got = style_get_folded_sides_stroke(
      links.back(), element_record<BlockElem>(), lists[0][0].property()->field, fallback);
  EXPECT_EQ(stroke_repr(*got.left.stroke()), "1pt + rgb(\"#ff0000\")");
  EXPECT_EQ(stroke_repr(*got.bottom.stroke()), "3pt");
  EXPECT_FALSE(got.top.is_set());
  EXPECT_TRUE(got.right.is_none());
}

TEST(BoxElement, BaselineForms) {
  struct Case {
    Value v;
    const char* expected;
  };
  // A bare relative length sets only the shift, and a bare alignment or auto sets only at. The
  // half that was not given stays out of the printed value. Horizontal alignments are refused.
  const Case cases[] = {
      {ratio(0.4), "(shift: 40% + 0pt)"},
      {align(VerticalAlignment::Top), "(at: top)"},
      {Value::auto_(), "(at: auto)"},
      {dict({}), "(:)"},
      {dict({{"at", align(VerticalAlignment::Bottom)}, {"shift", pt(10)}}),
       "(at: bottom, shift: 0% + 10pt)"},
      {align(HorizontalAlignment::Left),
       "error: expected `top`, `horizon`, or `bottom`, found left @10"},
      {dict({{"at", align(VerticalAlignment::Bottom)}, {"size", pt(1)}}),
       "error: unexpected key \"size\", valid keys are \"at\" and \"shift\" @10"},
      {dict({{"shift", Value::auto_()}}), "error: expected relative length, found auto @10"},
      {dict({{"at", pt(1)}}), "error: expected alignment or auto, found length @10"},
      {str("a"),
       "error: expected alignment, auto, relative length, or dictionary, found string @10"},
  };
  for (const Case& c : cases) {
    auto b = construct_elem(box(), make_args({{"baseline", c.v}}));
    // A failed construction prints its error in place of the field, so valid and invalid forms
    // share one table.
    EXPECT_EQ(b ? read_field(*b, "baseline") : outcome(b), c.expected) << repr_string(c.v);
  }
  // A baseline that was not given reads as the full default with both halves, unlike the empty
  // dictionary in the table, which reads back as empty.
  EXPECT_EQ(read_field(made(box(), {}), "baseline"), "(at: auto, shift: 0% + 0pt)");
}

TEST(BoxElement, FieldsDefaultsAndArguments) {
  Value b = made(box(), {});
  const std::pair<const char*, const char*> expected[] = {
      {"width", "auto"},  {"height", "auto"}, {"fill", "none"}, {"stroke", "(:)"},
      {"radius", "(:)"},  {"inset", "(:)"},   {"outset", "(:)"}, {"clip", "false"},
      {"body", "none"}};
  for (const auto& [name, value] : expected) EXPECT_EQ(read_field(b, name), value) << name;
  // The table holds nine fields, and the tenth is the baseline tested separately above.
  EXPECT_EQ(box().fields.size(), 10u);
  // A box accepts a fraction as its width, where a block reports a type error.
  EXPECT_EQ(read_field(made(box(), {{"width", Value::fraction(Fr{1})}}), "width"), "1fr");
  EXPECT_EQ(read_field(made(box(), {{"width", pt(20)}}), "width"), "0% + 20pt");
  EXPECT_EQ(outcome(construct_elem(box(), make_args({{nullptr, Value::integer(5)},
                                                     {nullptr, block_box_body()}}))),
            "error: unexpected argument @20");
  EXPECT_EQ(read_field(made(box(), {{nullptr, Value::none()}}), "body"), "none");
  // The content is stored directly here, whereas a block's set rule wraps it in a Content variant
  // because a block body can also be a routine.
  EXPECT_EQ(set_outcome(box(), make_args({{nullptr, block_box_body()}})), "body=Some(Text(x))");

  Styles outer = styles(box(), {{"radius", dict({{"top-left", pt(2)}})}});
  Value own = made(box(), {{"radius", dict({{"bottom-right", pt(5)}})}});
  // Corners fold one by one: top-left comes from the style and bottom-right from the element, and
  // the two corners nobody sets stay out.
  EXPECT_EQ(read_field(own, "radius", StyleChain(outer)),
            "(top-left: 0% + 2pt, bottom-right: 0% + 5pt)");
}
