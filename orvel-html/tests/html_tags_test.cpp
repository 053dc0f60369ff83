/*
 * Pins down the HTML tag tables: their sizes, the category number of a tag, and the yes-or-no sets
 * for grouping, spaces, MathML, void and raw text tags. Names are turned into interned ids first,
 * since the lookups take ids and not strings.
 */
#include <gtest/gtest.h>

#include "orvel-library/html/html_names.h"
#include "orvel-library/html/html_tags.h"

using namespace orvel::library;
using orvel::utils::intern_pico_string;
using orvel::utils::pico_constant;

TEST(HtmlTags, TableSizes) {
  HtmlTagTableSizes sizes = html_tag_table_sizes();
  EXPECT_EQ(sizes.categories, 116u);
  EXPECT_EQ(sizes.grouping, 55u);
  EXPECT_EQ(sizes.mathml, 30u);
  // These counts add up to the 116 above: 39 and 42 for categories 0 and 1, and 35 for the rest. A
  // tag moved to another category leaves the total alone but changes two counts here.
  const std::pair<uint8_t, std::size_t> per_category[] = {
      {0, 39}, {1, 42}, {2, 0},  {3, 0},  {4, 0},  {5, 1},  {6, 0},  {7, 0},  {8, 1},
      {9, 1},  {10, 1}, {11, 1}, {12, 1}, {13, 2}, {14, 3}, {15, 1}, {16, 1}, {17, 1},
      {18, 0}, {19, 1}, {20, 1}, {21, 11}, {22, 6}, {23, 1}, {24, 0}, {25, 0}, {26, 1}};
  // The cast makes a failure print a number; a uint8_t would be streamed as a character.
  for (const auto& [category, size] : per_category)
    EXPECT_EQ(html_tags_in_category(category), size) << int(category);
}

TEST(HtmlTags, Categories) {
  // Lookup is case-sensitive, so "DIV" has no category. "math" has one but "mi" does not, although
  // both count as MathML further down.
  const std::pair<std::string_view, uint8_t> cases[] = {
      {"p", 0},     {"h1", 0},       {"h5", 0},    {"h6", 0},   {"div", 0},
      {"ul", 0},    {"blockquote", 0}, {"pre", 0}, {"nav", 0},  {"section", 0},
      {"span", 1},  {"a", 1},        {"br", 1},    {"img", 1},  {"code", 1},
      {"table", 5}, {"tr", 10},      {"td", 14},   {"li", 9},   {"math", 26},
      {"script", 21}, {"head", 21},  {"mi", kNoHtmlCategory},
      {"my-element", kNoHtmlCategory}, {"DIV", kNoHtmlCategory}};
  for (const auto& [name, category] : cases)
    EXPECT_EQ(html_tag_category(intern_pico_string(name)), category) << name;
}

TEST(HtmlTags, GroupingAndSpaces) {
  // Inline-level tags go into paragraphs; block-level, list items, the tags
  // of category 21 and tags outside the table do not.
  for (std::string_view inline_tag : {"span", "a", "strong", "em", "code", "img", "math", "button"})
    EXPECT_TRUE(html_tag_in_grouping_set(intern_pico_string(inline_tag))) << inline_tag;
  for (std::string_view other : {"p", "div", "li", "script", "template", "svg", "my-element"})
    EXPECT_FALSE(html_tag_in_grouping_set(intern_pico_string(other))) << other;

  EXPECT_TRUE(html_tag_destroys_spaces(pico_constant("br")));
  EXPECT_TRUE(html_tag_destroys_spaces(pico_constant("h6")));
  EXPECT_FALSE(html_tag_destroys_spaces(pico_constant("span")));
  // A valid custom name gets an id that is in no table, and must then answer false.
  EXPECT_FALSE(html_tag_destroys_spaces(*validate_tag_name("x-custom-element-name")));

  for (std::string_view m : {"mi", "mo", "math", "mtd", "annotation-xml", "mmultiscripts"})
    EXPECT_TRUE(html_tag_is_mathml(intern_pico_string(m))) << m;
  EXPECT_FALSE(html_tag_is_mathml(pico_constant("p")));

  // The ids are sorted, not the names: the bisection must still find both ends.
  for (std::string_view v : {"area", "wbr", "img", "br"})
    EXPECT_TRUE(html_tag_is_void(intern_pico_string(v))) << v;
  for (std::string_view other : {"p", "script", "template", "x-img"})
    EXPECT_FALSE(html_tag_is_void(intern_pico_string(other))) << other;
  // Whitespace matters in pre, but its text is still parsed as markup, so it is not raw text.
  EXPECT_TRUE(html_tag_is_raw_text(pico_constant("style")));
  EXPECT_FALSE(html_tag_is_raw_text(pico_constant("pre")));
}
