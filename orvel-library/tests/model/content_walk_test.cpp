// Plain text, selector matching and the first-match search over content.
#include <gtest/gtest.h>

#include "../math/alloc_count.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-utils/pico.h"
#include "orvel-library/model/find_first.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/model/strong.h"
#include "orvel-library/text/space.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;

namespace {

// Two figure-body elements of their own, and one that keeps a dictionary.
class PictureElem : public ContentHeader {
 public:
  ContentValue caption;
  static constexpr ElementInfo info{"picture", "Picture", "", "PictureElem", "test"};
  // The field list is what the record is built from, and with it what a walk over the element's
  // content goes through; the member's declaration alone does not make it a field.
  static auto fields() { return FieldList{Required<&PictureElem::caption>{"caption"}}; }
  static constexpr CapabilitySet kCapabilities{Capability::FigureBodyKind};
};
class GridElemT : public ContentHeader {
 public:
  // A list of contents instead of a single one, so that grids put inside grids give the walks
  // nested arrays to go through.
  ContentList cells;
  static constexpr ElementInfo info{"grid", "Grid", "", "GridElemT", "test"};
  static auto fields() { return FieldList{Required<&GridElemT::cells>{"cells"}}; }
  // The same capability as the picture's, so that a search by capability over a document with both
  // has two candidates and the order of the walk decides.
  static constexpr CapabilitySet kCapabilities{Capability::FigureBodyKind};
};
class BoxedElem : public ContentHeader {
 public:
  Value data;  // a dictionary
  static constexpr ElementInfo info{"boxed", "Boxed", "", "BoxedElem", "test"};
  static auto fields() { return FieldList{Required<&BoxedElem::data>{"data"}}; }
};

}  // namespace

namespace {

// Interning gives the same id for the same text, so a label set on content and one put into a
// selector agree when their names do.
uint64_t content_walk_label_id(std::string_view name) { return orvel::utils::intern_pico_string(name).id(); }

using orvel::library::testing::text;
Value content_walk_seq(std::vector<Value> items) { return content_sequence(EcoVec<Value>(items.begin(), items.end())); }

// Leaving out the delta leaves the field unstored, which differs from storing the default of 300:
// the filter tests below depend on that difference.
Value content_walk_strong(Value body, std::optional<int64_t> delta = std::nullopt) {
  StrongElem s;
  s.body = {std::move(body)};
  s.delta = delta;
  return make_content(std::move(s));
}
Value picture(const char* caption) {
  PictureElem p;
  p.caption = {text(caption)};
  return make_content(std::move(p));
}
Value boxed(Value dict) {
  BoxedElem b;
  b.data = std::move(dict);
  return make_content(std::move(b));
}
Value content_walk_grid(std::vector<Value> cells) {
  GridElemT g;
  g.cells.items = EcoVec<Value>(cells.begin(), cells.end());
  return make_content(std::move(g));
}

using orvel::library::testing::plain_text_of;

// The label is written through the header that make_content_unique returns for the local value,
// and that same value is returned, so callers must use the result and not what they passed in.
Value labelled(Value c, const char* label) {
  make_content_unique(c)->label = content_walk_label_id(label);
  return c;
}

// The filter names its field by number. For strong, 0 is the delta; kLabelFieldId stands for the
// label, which is no entry in the element's own table; and 7, used below, lies past the table's
// end.
Selector strong_with(uint8_t field, Value v) {
  return Selector::elem(&element_record<StrongElem>(), std::vector<FieldFilter>{{field, v}});
}

}  // namespace

TEST(PlainText, WritesOwnTextThenFieldsInOrder) {
  EXPECT_EQ(plain_text_of(empty_content()), "");
  EXPECT_EQ(plain_text_of(shared_space_content()), " ");
  EXPECT_EQ(plain_text_of(content_walk_strong(text("Hi"))), "Hi");
  EXPECT_EQ(plain_text_of(symbol_element_content("∑")), "∑");
  // The pieces are written in document order with nothing put between them: `a`, the space
  // element's own blank, then `b` and `c` from the sequence inside the strong body, giving `a bc`.
  EXPECT_EQ(plain_text_of(content_walk_seq({text("a"), shared_space_content(), content_walk_strong(content_walk_seq({text("b"), text("c")}))})),
            "a bc");
  EXPECT_EQ(plain_text_of(style_content(text("styled"), Styles())), "styled");
  // Arrays are walked item by item, nested ones too.
  EXPECT_EQ(plain_text_of(content_walk_grid({text("x"), content_walk_grid({text("y")}), text("z")})), "xyz");
  // Strings and dictionaries hold no text for this walk.
  EXPECT_EQ(plain_text_of(boxed(make_dict())), "");
  // A field that takes content among other kinds is read in its place; the
  // style fields around it add nothing.
  HeadingElem h;
  // The supplement is set ahead of the body here, but it is the order in the heading's field table
  // that puts `Sec` before `Intro` in the result.
  h.supplement = SmartSupplement{text("Sec")};
  h.body = ContentValue{text("Intro")};
  EXPECT_EQ(plain_text_of(make_content(std::move(h))), "SecIntro");
}

TEST(PlainText, DeepContentDoesNotOverflowTheStack) {
  Value c = text("core");
  // Each round wraps the content in one more strong, 100000 levels in all. A walk that used a call
  // frame or more for each level would risk running out of stack, so it has to keep its pending
  // work elsewhere. Releasing the value at the end of the test goes through the same depth.
  for (int i = 0; i < 100000; ++i) c = content_walk_strong(std::move(c));
  EXPECT_EQ(plain_text_of(c), "core");
}

TEST(SelectorMatches, CapabilitiesBecomeTableBits) {
  const ElementRecord& text_rec = element_record<TextElem>();
  EXPECT_TRUE(text_rec.has(Capability::PlainText));
  // The typed look-up gives a table of functions only for a capability the element has, and null
  // for the others, so callers must test the pointer before using it.
  ASSERT_NE(text_rec.capability<PlainTextOps>(), nullptr);
  EXPECT_EQ(text_rec.capability<CountedOps>(), nullptr);
  EXPECT_EQ(element_record<StrongElem>().capability<PlainTextOps>(), nullptr);
  // The space element has the capability as well, so this selector matches by ability and not by
  // being a text element.
  EXPECT_TRUE(selector_matches(shared_space_content().as_content(),
                               Selector::can(Capability::PlainText)));
}

TEST(SelectorMatches, ByVariant) {
  // The one value under test stores a delta of 500 and carries the label `hi`; the expected
  // results below follow from these two facts.
  Value hi = labelled(content_walk_strong(text("Hi"), 500), "hi");
  ContentRef c = hi.as_content();
  const ElementRecord* strong_rec = &element_record<StrongElem>();
  // An empty chain is not the same as no chain: passing its address asks for matching as in a show
  // rule, leaving it out for matching as in a query.
  StyleChain none;

  EXPECT_TRUE(selector_matches(c, Selector::elem(strong_rec)));
  EXPECT_FALSE(selector_matches(c, Selector::elem(&element_record<HeadingElem>())));
  EXPECT_TRUE(selector_matches(c, Selector::label(content_walk_label_id("hi"))));
  EXPECT_FALSE(selector_matches(c, Selector::label(content_walk_label_id("other"))));
  // The empty lists fix the limits of both combinations: an `or` without alternatives has nothing
  // that could match, and an `and` without conditions has nothing that could fail.
  EXPECT_FALSE(selector_matches(c, Selector::or_({})));
  EXPECT_TRUE(selector_matches(c, Selector::and_({})));
  EXPECT_TRUE(selector_matches(
      c, Selector::or_({Selector::label(content_walk_label_id("x")), Selector::elem(strong_rec)})));
  EXPECT_FALSE(selector_matches(
      c, Selector::and_({Selector::elem(strong_rec), Selector::label(content_walk_label_id("x"))})));
  // Positional selectors need the document order; they never match here.
  Selector any = Selector::elem(strong_rec);
  EXPECT_FALSE(selector_matches(c, Selector::before(any, any, true)));
  EXPECT_FALSE(selector_matches(c, Selector::after(any, any, true)));
  EXPECT_FALSE(selector_matches(c, Selector::within(any, any)));

  // Conditions: a stored field, the label, a field past the element's fields.
  EXPECT_TRUE(selector_matches(c, strong_with(0, Value::integer(500))));
  EXPECT_FALSE(selector_matches(c, strong_with(0, Value::integer(300))));
  EXPECT_TRUE(selector_matches(c, strong_with(kLabelFieldId, Value::label(content_walk_label_id("hi")))));
  EXPECT_FALSE(selector_matches(content_walk_strong(text("x")).as_content(),
                                strong_with(kLabelFieldId, Value::label(content_walk_label_id("hi"))), &none));
  // A field number past the table must simply not match, in either mode. Indexing the table
  // without checking the range first would read beyond it.
  EXPECT_FALSE(selector_matches(c, strong_with(7, Value::integer(500))));
  EXPECT_FALSE(selector_matches(c, strong_with(7, Value::integer(500)), &none));

  // An unstored field fails in a query but compares the effective value in
  // a show rule.
  Value plain_strong = content_walk_strong(text("x"));
  ContentRef p = plain_strong.as_content();
  // The delta is not stored here. Without a chain there is nothing to compare, so even the default
  // value fails; with the empty chain the effective value is the default, 300, and the filter
  // matches.
  EXPECT_FALSE(selector_matches(p, strong_with(0, Value::integer(300))));
  EXPECT_TRUE(selector_matches(p, strong_with(0, Value::integer(300)), &none));
}

TEST(SelectorMatches, IdentityTestsAllocateNothing) {
  Value hi = labelled(content_walk_strong(text("Hi"), 500), "hi");
  ContentRef c = hi.as_content();
  const ElementRecord* strong_rec = &element_record<StrongElem>();
  StyleChain none;
  // Every selector is made before counting: only the matching is measured.
  const Selector selectors[] = {
      Selector::elem(strong_rec),
      Selector::elem(&element_record<HeadingElem>()),
      Selector::label(content_walk_label_id("hi")),
      Selector::can(Capability::PlainText),
      Selector::or_({Selector::label(content_walk_label_id("x")), Selector::elem(strong_rec)}),
      Selector::and_({Selector::elem(strong_rec), Selector::label(content_walk_label_id("x"))}),
      strong_with(0, Value::integer(500)),
      strong_with(kLabelFieldId, Value::label(content_walk_label_id("hi"))),
  };
  // One entry for each selector above, in the same order, so both arrays must be changed together.
  // The sixth is false although the element matches, since `and` also needs the label `x`.
  const bool want[] = {true, false, true, false, true, false, true, true};
  bool got[std::size(selectors)][2];
  size_t allocations;
  {
    // Inside this scope only the matcher runs. The results go into a fixed array and are checked
    // later, because an expectation placed here could allocate and spoil the count.
    orvel::library::testing::AllocationCount count;
    for (size_t i = 0; i < std::size(selectors); ++i) {
      got[i][0] = selector_matches(c, selectors[i]);
      got[i][1] = selector_matches(c, selectors[i], &none);
    }
    allocations = count.allocations();
  }
  EXPECT_EQ(allocations, 0u);
  for (size_t i = 0; i < std::size(selectors); ++i) {
    EXPECT_EQ(got[i][0], want[i]) << i;
    EXPECT_EQ(got[i][1], want[i]) << i;
  }
}

TEST(ContentFindFirst, RootFirstThenFieldsDepthFirst) {
  Value pic = picture("p");
  Value table = content_walk_grid({text("cell")});
  Value doc = content_walk_seq({pic, table});
  auto grid_found = content_find_first(doc, Selector::elem(&element_record<GridElemT>()));
  ASSERT_TRUE(grid_found);
  // Comparing header addresses shows that the search returns the very node in the document, where
  // an equality check would also accept a copy.
  EXPECT_EQ(grid_found->as_content().header, table.as_content().header);
  // The picture and the grid both have this capability; the picture comes first in the sequence,
  // so it is the one found.
  auto body = content_find_first(doc, Selector::can(Capability::FigureBodyKind));
  ASSERT_TRUE(body);
  EXPECT_EQ(body->as_content().header, pic.as_content().header);

  // The root when it matches, before any child.
  Value outer = content_walk_grid({content_walk_grid({})});
  auto root = content_find_first(outer, Selector::elem(&element_record<GridElemT>()));
  EXPECT_EQ(root->as_content().header, outer.as_content().header);

  // Inside a strong's body, inside a styled child.
  Value nested = style_content(content_walk_strong(labelled(text("deep"), "d")), Styles());
  auto deep = content_find_first(nested, Selector::label(content_walk_label_id("d")));
  ASSERT_TRUE(deep);
  EXPECT_EQ(plain_text_of(*deep), "deep");

  // Never inside a dictionary.
  OrderedMap<Value> map;
  // This is the same picture value that was found in the sequence above. Only its place inside a
  // dictionary hides it, which agrees with the plain text walk that also skips dictionaries.
  map.insert(Str("hidden"), pic);
  Value hiding = boxed(make_dict(std::move(map)));
  EXPECT_FALSE(content_find_first(hiding, Selector::elem(&element_record<PictureElem>())));
  EXPECT_FALSE(content_find_first(empty_content(), Selector::elem(&element_record<PictureElem>())));
}
