/*
 * Checks how HTML elements are constructed, compared, styled and inspected through their element
 * record, with a short check of frames at the end. Construction tests fill an Args list and run it
 * through the record as a call would; where argument reading is not the subject, pack_html_elem
 * builds the element directly. Several tests turn on nested optionals, in which a value that was
 * never set differs from one set to none.
 */
#include <gtest/gtest.h>

#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/html/frame_elem.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/model/par.h"
#include "text.h"

using namespace orvel::library;
using orvel::utils::pico_constant;

namespace {

const ElementRecord& html() { return element_record<HtmlElem>(); }

using orvel::html::testing::text;

Value dict_of(std::initializer_list<std::pair<const char*, Value>> entries) {
  OrderedMap<Value> map;
  for (const auto& [k, v] : entries) map.insert(Str(k), v);
  return make_dict(std::move(map));
}

// The constructed element, or the first error's message; left-over
// arguments are rejected as a call would.
std::string construct(Args args, Value* out = nullptr) {
  EngineContext engine;
  auto made = html().construct(engine, args);
  if (!made) return made.error()[0].message.str();
  auto rest = args.reject_unused();
  if (!rest) return rest.error()[0].message.str();
  if (out) *out = *made;
  return "ok";
}

// Builds the list directly, without going through the `attrs` argument and its cast.
HtmlAttrs attrs_from(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  HtmlAttrs a;
  for (const auto& [k, v] : pairs) a.push(orvel::utils::intern_pico_string(k), Str(v));
  return a;
}

// Makes the style that setting `attrs` would record. Field 1 is `attrs`, and the stored type must
// be HtmlAttrs for the typed read of that field to find it.
Styles attrs_style(HtmlAttrs a) {
  Property p;
  p.element = &html();
  p.field = 1;
  p.value = Rc<PropertyValue>(make_rc<TypedProperty<HtmlAttrs>>(std::move(a)));
  Styles s;
  s.push_back(Style(std::move(p)));
  return s;
}

}  // namespace

TEST(HtmlElem, ConstructReadsTagAttrsAndBody) {
  struct Case {
    const char* what;
    Args args;
    const char* want;
  };
  // Covers positional arguments only; cases with named ones are assembled separately below.
  auto args = [](std::initializer_list<Value> positional) {
    Args a;
    for (const Value& v : positional) a.push_positional(v);
    return a;
  };
  Args named_tag;
  named_tag.push_named("tag", Value::str("div"));
  Args two_attrs = args({Value::str("div")});
  two_attrs.push_named("attrs", dict_of({{"id", Value::str("a")}}));
  two_attrs.push_named("attrs", dict_of({{"a b", Value::str("b")}}));
  Args int_attr = args({Value::str("div")});
  int_attr.push_named("attrs", dict_of({{"id", Value::integer(1)}}));
  // An integer after the tag is not cast to a body; it stays in the list, so the message is
  // "unexpected argument" and not a type error. "My-el" has a hyphen and is therefore judged by
  // the rules for custom elements.
  Case cases[] = {
      {"no arguments", Args(), "missing argument: tag"},
      {"a named tag", std::move(named_tag), "the argument `tag` is positional"},
      {"an integer tag", args({Value::integer(5)}), "expected string, found integer"},
      {"a bad tag", args({Value::str("My-el")}),
       "custom element name must start with a lowercase letter"},
      {"a tag and 5", args({Value::str("div"), Value::integer(5)}), "unexpected argument"},
      {"two bodies", args({Value::str("div"), text("a"), text("b")}), "unexpected argument"},
      {"a tag, 5 and a body", args({Value::str("div"), Value::integer(5), text("a")}),
       "unexpected argument"},
      {"every attrs is checked", std::move(two_attrs),
       "the character \" \" is not valid in an attribute name"},
      {"an integer attribute", std::move(int_attr), "expected string, found integer"},
  };
  for (Case& c : cases) EXPECT_EQ(construct(std::move(c.args)), c.want) << c.what;

  Value elem;
  Args good = args({Value::str("div"), Value::none()});
  good.push_named("attrs", dict_of({{"id", Value::str("x")}}));
  // A repeated `attrs` replaces the earlier one as a whole and does not merge with it, so `id` is
  // gone from the result.
  good.push_named("attrs", dict_of({{"class", Value::str("c")}, {"lang", Value::str("en")}}));
  ASSERT_EQ(construct(std::move(good), &elem), "ok");
  const HtmlElem& e = html_elem_of(elem);
  EXPECT_EQ(e.tag, pico_constant("div"));
  EXPECT_EQ(e.attrs, attrs_from({{"class", "c"}, {"lang", "en"}}));  // the last attrs
  // The outer optional says whether a body was given, the inner one whether it holds content.
  ASSERT_TRUE(e.body.has_value());
  EXPECT_FALSE(e.body->has_value());  // set to none
  EXPECT_EQ(e.css, Properties{});
  EXPECT_FALSE(e.parent.has_value());
}

// A body left out must stay distinguishable from one given as none, in equality and in the hash
// alike, because an unset field can still take its value from styles.
TEST(HtmlElem, NoneBodyDiffersFromNoBody) {
  Value none_body, no_body, text_body;
  Args a;
  a.push_positional(Value::str("div"));
  a.push_positional(Value::none());
  ASSERT_EQ(construct(std::move(a), &none_body), "ok");
  Args b;
  b.push_positional(Value::str("div"));
  ASSERT_EQ(construct(std::move(b), &no_body), "ok");
  Args c;
  c.push_positional(Value::str("div"));
  c.push_positional(Value::str("hi"));
  ASSERT_EQ(construct(std::move(c), &text_body), "ok");
  EXPECT_FALSE(value_equal(none_body, no_body));
  EXPECT_NE(hash128_of(none_body), hash128_of(no_body));
  // Equality goes by contents, so a clone equals its source.
  EXPECT_TRUE(value_equal(text_body, clone_html_elem(text_body)));
  // The debug text shows the internal fields as well, and construction has already set css to an
  // empty list, not left it unset.
  EXPECT_EQ(html().debug(*no_body.as_content().header),
            "HtmlElem { tag: div, attrs: None, body: None, css: Some(Properties([])), parent: None }");
  // Only tag, attrs and body are fields for Orvel code.
  EXPECT_EQ(html().field_id("css"), std::nullopt);
  EXPECT_EQ(html().field_id("parent"), std::nullopt);
  EXPECT_EQ(html().field_id("body"), 2);
  // The repr names only fields that were set, so the missing body and attributes do not appear.
  EXPECT_EQ(repr_string(no_body), "elem(tag: \"div\")");
}

// For each name the value nearest the element wins, and new names are appended while walking
// outwards. The element gives id; inner adds class and title; middle loses its class but adds lang
// "de"; outer loses id and lang and adds only dir.
TEST(HtmlElem, AttrsFoldOverTheChainInnermostFirst) {
  Value elem = pack_html_elem(pico_constant("div"), attrs_from({{"id", "own"}}), std::nullopt,
                              std::nullopt, std::nullopt);
  Styles outer = attrs_style(attrs_from({{"id", "outer"}, {"lang", "en"}, {"dir", "ltr"}}));
  Styles middle = attrs_style(attrs_from({{"lang", "de"}, {"class", "m"}}));
  Styles inner = attrs_style(attrs_from({{"class", "i"}, {"title", "t"}}));
  StyleChain o(outer);
  StyleChain om = o.chain(middle);
  StyleChain chain = om.chain(inner);
  const HtmlElem& e = html_elem_of(elem);
  auto folded = field_get_or_style<&HtmlElem::attrs>(e, chain);
  ASSERT_TRUE(folded);
  // Compared as text so that the order of the attributes is checked along with their values.
  EXPECT_EQ(debug_html_attrs(*folded),
            R"(HtmlAttrs([(id, "own"), (class, "i"), (title, "t"), (lang, "de"), (dir, "ltr")]))");
  // With no styles in the chain only the element's own list is left.
  EXPECT_EQ(field_get_or_style<&HtmlElem::attrs>(e, StyleChain()), attrs_from({{"id", "own"}}));
}

// Setting nothing still yields one style, the one for css. With both arguments the styles come in
// the order attrs, body, css.
TEST(HtmlElem, SetRecordsAttrsBodyAndAlwaysCss) {
  EngineContext engine;
  Args none;
  auto empty = html().set(engine, none);
  ASSERT_TRUE(empty);
  // Asserted, not just expected, as is the size further down, because the later lines index into
  // the list.
  ASSERT_EQ(empty->size(), 1u);
  Args both;
  both.push_named("attrs", dict_of({{"id", Value::str("x")}}));
  both.push_positional(text("b"));
  auto styles = html().set(engine, both);
  ASSERT_TRUE(styles);
  ASSERT_EQ(styles->size(), 3u);
  EXPECT_EQ((*styles)[0].property()->field, 1);
  EXPECT_EQ((*styles)[1].property()->field, 2);
  EXPECT_EQ((*styles)[2].property()->field, HtmlElem::kCssField);
}

// The result has two levels: an empty outer optional means the check does not apply, as for a
// paragraph or a `p` element, and an empty inner one means a MathML tag without a body.
TEST(HtmlElem, TagCheckAnswersForMathmlTagsOnly) {
  Value par = make_content(ParElem{});
  EXPECT_EQ(html_tag_check(par, StyleChain()), std::nullopt);
  Value p = pack_html_elem(pico_constant("p"), std::nullopt, OptionalContent(ContentValue{text("x")}),
                           std::nullopt, std::nullopt);
  EXPECT_EQ(html_tag_check(p, StyleChain()), std::nullopt);

  Value mi = pack_html_elem(pico_constant("mi"), std::nullopt, std::nullopt, std::nullopt,
                            std::nullopt);
  auto bare = html_tag_check(mi, StyleChain());
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->has_value());  // no body anywhere: none

  Value mo = pack_html_elem(pico_constant("mo"), std::nullopt,
                            OptionalContent(ContentValue{text("+")}), std::nullopt, std::nullopt);
  auto own = html_tag_check(mo, StyleChain());
  // Both levels must hold a value before the next line may read the content.
  ASSERT_TRUE(own && own->has_value());
  EXPECT_TRUE(value_equal((*own)->v, text("+")));
}

// Only leaving the argument out is an error. An explicit none is accepted and becomes an empty
// sequence, unlike in HtmlElem, where the body is optional and none is kept as such.
TEST(FrameElem, NeedsABody) {
  EngineContext engine;
  Args none;
  auto missing = element_record<FrameElem>().construct(engine, none);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error()[0].message.str(), "missing argument: body");
  Args with;
  with.push_positional(Value::none());
  auto made = element_record<FrameElem>().construct(engine, with);
  ASSERT_TRUE(made);
  EXPECT_EQ(element_record<FrameElem>().debug(*made->as_content().header),
            "FrameElem { body: Sequence [] }");
}
