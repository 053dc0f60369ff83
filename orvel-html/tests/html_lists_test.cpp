/*
 * Checks the two containers that carry an HTML element's attributes and its CSS properties.
 * Attributes keep insertion order and may repeat a name until they are turned into a dictionary,
 * whereas properties stay sorted with one entry per name. Copies of either share their list until
 * one is pushed to, so a push must leave the other copy unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/html/css_properties.h"
#include "orvel-library/html/html_attrs.h"

using namespace orvel::library;
using orvel::utils::intern_pico_string;

namespace {

// Uses push for each pair and does no validation, so the order and any repeated names survive as
// written.
HtmlAttrs attrs(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
  HtmlAttrs out;
  for (const auto& [name, value] : pairs) out.push(intern_pico_string(name), Str(value));
  return out;
}

std::string names(const Properties& css) {
  std::string out;
  for (const CssProperty& p : css.list) out += std::string(p.name) + "=" + p.value.str() + ";";
  return out;
}

}  // namespace

TEST(HtmlAttrs, FoldKeepsInnerValuesAndOrder) {
  // The first argument is the inner set: its id "x" beats the outer "y", and just the missing lang
  // is appended behind the inner entries.
  HtmlAttrs folded = fold_html_attrs(attrs({{"class", "a"}, {"id", "x"}}),
                                     attrs({{"id", "y"}, {"lang", "en"}}));
  EXPECT_EQ(debug_html_attrs(folded), R"(HtmlAttrs([(class, "a"), (id, "x"), (lang, "en")]))");
  EXPECT_EQ(fold_html_attrs({}, attrs({{"id", "y"}})), attrs({{"id", "y"}}));
  EXPECT_EQ(fold_html_attrs(attrs({{"id", "y"}}), {}), attrs({{"id", "y"}}));
}

TEST(HtmlAttrs, PushIsCopyOnWriteAndKeepsDuplicates) {
  HtmlAttrs a = attrs({{"id", "x"}});
  HtmlAttrs b = a;
  b.push(intern_pico_string("id"), "y");
  EXPECT_EQ(a.list.size(), 1u);
  EXPECT_EQ(b.list.size(), 2u);
  EXPECT_FALSE(a == b);
  // A dictionary holds one value per key, so of the two id entries the later "y" remains.
  EXPECT_EQ(repr_string(b.to_dict()), R"((id: "y"))");
  EXPECT_EQ(repr_string(attrs({{"b", "1"}, {"a", "2"}}).to_dict()), R"((b: "1", a: "2"))");
}

TEST(HtmlAttrs, CastFromDictionary) {
  OrderedMap<Value> map;
  map.insert("data-x", Value::str("1"));
  map.insert("class", Value::str("c"));
  auto ok = Cast<HtmlAttrs>::cast(make_dict(map));
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, attrs({{"data-x", "1"}, {"class", "c"}}));

  OrderedMap<Value> bad_name;
  bad_name.insert("a b", Value::str("1"));
  auto named = Cast<HtmlAttrs>::cast(make_dict(bad_name));
  ASSERT_FALSE(named);
  // The name check's own message comes through the cast, with the offending space quoted.
  EXPECT_EQ(named.error()[0].str(), "the character \" \" is not valid in an attribute name");

  OrderedMap<Value> bad_value;
  bad_value.insert("id", Value::integer(5));
  auto valued = Cast<HtmlAttrs>::cast(make_dict(bad_value));
  ASSERT_FALSE(valued);
  EXPECT_EQ(valued.error()[0].str(), "expected string, found integer");

  // A plain string is refused even though it would be a valid attribute name.
  EXPECT_FALSE(Cast<HtmlAttrs>::cast(Value::str("id")));
}

TEST(CssProperties, PushKeepsOneSortedEntryPerName) {
  Properties css;
  properties_push(css, "margin", "0");
  properties_push(css, "color", "red");
  EXPECT_EQ(names(css), "color=red;margin=0;");
  // Pushing an existing name replaces its value in place, so the list does not grow.
  properties_push(css, "color", "blue");
  EXPECT_EQ(names(css), "color=blue;margin=0;");

  Properties shared = css;
  properties_push(shared, "font-variant-caps", "small-caps");
  // A name sorts before longer names that begin with it, so font lands ahead of font-variant-caps.
  // The next two pushes cover insertion at the front and at the end.
  properties_push(shared, "font", "serif");
  properties_push(shared, "a", "1");
  properties_push(shared, "z", "2");
  EXPECT_EQ(names(shared),
            "a=1;color=blue;font=serif;font-variant-caps=small-caps;margin=0;z=2;");
  EXPECT_EQ(names(css), "color=blue;margin=0;");  // the shared list was copied first
  EXPECT_EQ(debug_properties(css),
            R"(Properties([Property { name: "color", value: "blue" }, Property { name: "margin", value: "0" }]))");
}
