/*
 * Checks how a runtime value becomes a selector and how plain text becomes a regex pattern. The
 * table cases run through one helper that flattens success and failure into a single string, so a
 * row can expect either. Several expected strings are made by the selector factories themselves,
 * so those rows state which selector must result and not how it prints.
 */
#include "orvel-library/introspection/selector_cast.h"

#include <gtest/gtest.h>

#include <string>

#include "orvel-library/foundations/symbol.h"
#include "orvel-library/introspection/location_value.h"
#include "orvel-library/model/heading.h"
#include "orvel-utils/pico.h"

namespace orvel::library {
namespace {

// "ok: " + the selector's code form, or the message.
std::string cast(Value v) {
  auto s = value_to_selector(std::move(v));
  if (!s) return s.error()[0].str();
  return "ok: " + repr_selector(*s);
}

Value regex(const char* pattern) { return regex_value(*compile_regex(pattern)); }

TEST(SelectorCast, EachKindOfValue) {
  // The same compiled record goes into the input value and the expected selector of the regex row.
  const Rc<RegexRecord> digits = *compile_regex("\\d+");
  struct Case {
    const char* name;
    Value value;
    std::string result;
  };
  const Case cases[] = {
      {"text", Value::str(Str("a.b (c)")), "ok: " + repr_selector(*make_text_selector("a.b (c)"))},
      {"empty text", Value::str(Str()), "text selector is empty"},
      {"element", Value::func_element(&element_record<HeadingElem>()), "ok: heading"},
      {"other function", Value::func_native(symbol_type_constructor()),
       "only element functions can be used as selectors"},
      {"regex", regex_value(digits), "ok: " + repr_selector(Selector::regex(digits))},
      {"empty regex", regex(""), "regex selector is empty"},
      {"regex matching nothing", regex("a*"), "regex matches empty text"},
      {"selector", selector_value(Selector::elem(&element_record<HeadingElem>())), "ok: heading"},
      {"integer", Value::integer(1),
       "expected string, function, label, regex, location, or selector, found integer"},
  };
  for (const Case& c : cases) EXPECT_EQ(cast(c.value), c.result) << c.name;
  // The label stands outside the table and is checked by kind only, as its id comes from the
  // interner at run time.
  uint64_t label = utils::intern_pico_string("intro").id();
  auto l = value_to_selector(Value::label(label));
  ASSERT_TRUE(l);
  EXPECT_EQ(l->kind(), SelectorKind::Label);
}

// Only the characters a pattern gives a meaning are escaped, and the text
// then matches itself literally.
TEST(SelectorCast, TextIsMatchedLiterally) {
  struct Case {
    const char* text;
    const char* pattern;
  };
  // In "[1-2]{3}^$" the brackets, hyphen, braces, caret and dollar gain a backslash while the
  // digits stay. Spaces, commas and non-ASCII letters pass through unchanged.
  for (const Case& c : {Case{"a.b", "a\\.b"}, Case{"(x|y)*", "\\(x\\|y\\)\\*"},
                        Case{"a b, c!", "a b, c!"}, Case{"[1-2]{3}^$", "\\[1\\-2\\]\\{3\\}\\^\\$"},
                        Case{"#&~\\+?", "\\#\\&\\~\\\\\\+\\?"}, Case{"ünï", "ünï"}}) {
    auto s = make_text_selector(c.text);
    ASSERT_TRUE(s) << c.text;
    EXPECT_EQ(s->regex_value()->pattern().view(), c.pattern);
    EXPECT_TRUE(s->regex_value()->is_match(c.text)) << c.text;
  }
  // An unescaped dot would match the x, so this text tells a literal match from a pattern match.
  EXPECT_FALSE(make_text_selector("a.b")->regex_value()->is_match("axb"));
}

}  // namespace
}  // namespace orvel::library
