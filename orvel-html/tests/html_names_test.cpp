/*
 * Checks which texts are accepted as tag and attribute names, which message a refused one gets,
 * and that accepted names turn into comparable handles. Two helpers flatten a validation result
 * into one string, so a table can list successes and failures side by side. The last test compares
 * the handles themselves, since equal text must give an equal handle whichever way it was made.
 */
#include <gtest/gtest.h>

#include <string>

#include "orvel-library/html/html_names.h"

using namespace orvel::library;
using orvel::utils::resolve_pico_string;

namespace {

// The accepted name's text, or the message.
std::string tag(std::string_view text) {
  auto r = validate_tag_name(text);
  // The "ok " prefix keeps an accepted name from being mistaken for an error message.
  return r ? "ok " + std::string(resolve_pico_string(*r).as_str()) : r.error().str();
}
std::string attribute(std::string_view text) {
  auto r = validate_attribute_name(text);
  return r ? "ok " + std::string(resolve_pico_string(*r).as_str()) : r.error().str();
}

}  // namespace

TEST(HtmlNames, TagNames) {
  // Characters are checked first, and the first bad one is reported: "a b!" names the space, not
  // the exclamation mark. A hyphen then brings in the custom element rules. "My-element" fails on
  // its first letter, while "my-Element" gets past that and fails on the later capital. Reserved
  // names match as a whole, so "font-faces" passes.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"div", "ok div"},
      {"DIV", "ok DIV"},  // never folded to lower case
      {"h1", "ok h1"},
      {"1x", "ok 1x"},  // no rule for the first character without a hyphen
      {"my-", "ok my-"},
      {"a-1", "ok a-1"},
      {"font-faces", "ok font-faces"},
      {"fontface", "ok fontface"},
      {"a-very-long-custom-element", "ok a-very-long-custom-element"},
      {"", "tag name must not be empty"},
      {"-", "custom element name must start with a lowercase letter"},
      {"My-element", "custom element name must start with a lowercase letter"},
      {"1-x", "custom element name must start with a lowercase letter"},
      {"my-Element", "custom element name must not contain uppercase letters"},
      {"font-face", "name is reserved and not valid for a custom element"},
      {"annotation-xml", "name is reserved and not valid for a custom element"},
      {"missing-glyph", "name is reserved and not valid for a custom element"},
      {"\xC3\xA9", "the character \"\xC3\xA9\" is not valid in a tag name"},
      {"my_el", "the character \"_\" is not valid in a tag name"},
      {"a b!", "the character \" \" is not valid in a tag name"},
      {"a\"b", "the character \"\\\"\" is not valid in a tag name"},
      {"x\ny", "the character \"\\n\" is not valid in a tag name"},
      // A bad character is found before the custom element rules apply.
      {"My-el!", "the character \"!\" is not valid in a tag name"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(tag(text), want) << text;
}

TEST(HtmlNames, AttributeNames) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"data-x", "ok data-x"},
      {"aria-label", "ok aria-label"},
      {"onClick", "ok onClick"},
      {"\xC3\xA9", "ok \xC3\xA9"},
      {"x:y", "ok x:y"},
      {"", "attribute name must not be empty"},
      {"a b", "the character \" \" is not valid in an attribute name"},
      {"x=y", "the character \"=\" is not valid in an attribute name"},
      {"a/b", "the character \"/\" is not valid in an attribute name"},
      {"a>", "the character \">\" is not valid in an attribute name"},
      {"it's", "the character \"'\" is not valid in an attribute name"},
      {"a\x7F", "the character \"\\u{7f}\" is not valid in an attribute name"},
      // U+0085, a C1 control.
      {"a\xC2\x85", "the character \"\\u{85}\" is not valid in an attribute name"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(attribute(text), want) << text;

  // Noncharacters: U+FDD0..U+FDEF and every code point ending in FFFE or FFFF.
  for (std::string_view bad : {"x\xEF\xBF\xBE", "x\xEF\xB7\x90", "x\xEF\xB7\xAF",
                               "x\xF0\x9F\xBF\xBF", "x\xF4\x8F\xBF\xBE"})
    EXPECT_FALSE(validate_attribute_name(bad)) << bad;
  // These are U+FDCF and U+FDF0, just outside the noncharacter block, and U+FFFD, just below
  // U+FFFE. They catch a range check that is off by one.
  for (std::string_view good : {"x\xEF\xB7\x8F", "x\xEF\xB7\xB0", "x\xEF\xBF\xBD"})
    EXPECT_TRUE(validate_attribute_name(good)) << good;
}

TEST(HtmlNames, EqualTextsGiveEqualHandles) {
  EXPECT_EQ(*validate_tag_name("section"), *validate_tag_name("section"));
  EXPECT_EQ(*validate_tag_name("my-rather-long-element"), *validate_tag_name("my-rather-long-element"));
  // Case is part of the text, so the two spellings must not share a handle.
  EXPECT_NE(*validate_tag_name("DIV"), *validate_tag_name("div"));
  // A validated name can be compared directly with a constant handle, which is how the rule tests
  // compare tags and attribute names.
  EXPECT_EQ(*validate_attribute_name("aria-labelledby"), orvel::utils::pico_constant("aria-labelledby"));
  // A tag gets the handle any other path gives its text, whether the text
  // packs into the handle, is a well-known long name or is interned.
  for (std::string_view name : {"a", "section", "h1", "h5", "1x", "x-4", "abcdefghijkl",
                                "abcdefghijklm", "mmultiscripts", "DIV", "my-el5"})
    EXPECT_EQ(*validate_tag_name(name), orvel::utils::intern_pico_string(name)) << name;
}
