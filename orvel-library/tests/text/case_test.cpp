/*
 * Checks the conversion of text to upper and lower case, both on plain strings and on content.
 * Strings and symbols are converted at once and come back as strings, while content is wrapped in
 * a style that text below it reads later. The string and error tests compare the printed outcome
 * of a call, and the content test unwraps the nested styles to find which case setting takes
 * effect.
 */
#include "orvel-library/text/case.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/content.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::str;

// The case setting a text element under the content would read.
std::optional<LetterCase> case_inside(const Value& content) {
  // Peels off nested styled elements from the outside in, collecting the style list of each. The
  // walk ends at the first content that is not styled and does not look into the children of a
  // sequence.
  std::vector<const Styles*> lists;  // outermost first
  Value at = content;
  while (is_styled(at)) {
    const auto& styled = static_cast<const StyledElem&>(*at.as_content().header);
    lists.push_back(&styled.styles.v.as_styles());
    at = styled.child.v;
  }
  std::vector<StyleChain> chains;
  // With the full size reserved, adding a link never reallocates the vector, so a link that refers
  // back to the one before it keeps a valid address.
  chains.reserve(lists.size());
  for (const Styles* list : lists)
    chains.push_back(chains.empty() ? StyleChain(*list) : chains.back().chain(*list));
  // Content without any styled wrapper gives no value, which keeps it apart from content whose
  // styles were read.
  if (chains.empty()) return std::nullopt;
  // The last chain starts at the innermost list and reaches back through the outer ones, so the
  // lookup sees them all with the innermost first.
  return text_get(chains.back(), text_field::kTextCase, TextCase{}).v;
}

// Full mappings may change the length: the six letters of "straße" become the seven of "STRASSE".
// Lowercasing also depends on position, as a capital sigma at the end of a word takes its final
// form, both before a space and before a full stop.
TEST(Case, StringsUseTheFullDefaultMappings) {
  struct Case {
    const FunctionRecord* f;
    Value arg;
    const char* expected;
  } cases[] = {
      {&upper_function(), str("straße"), "\"STRASSE\""},
      {&lower_function(), str("ΟΔΟΣ"), "\"οδος\""},
      {&lower_function(), str("ΟΔΟΣ ΟΔΟΣ."), "\"οδος οδος.\""},
      {&upper_function(), Value::symbol_single("α"), "\"Α\""},
      {&lower_function(), str(""), "\"\""},
      // None is the empty content, styled like any other.
      {&lower_function(), Value::none(), "styled(child: [], ..)"},
  };
  for (auto& c : cases) EXPECT_EQ(run(*c.f, {{nullptr, c.arg}}), c.expected);
  // The final sigma is its own letter.
  EXPECT_EQ(case_convert("ΟΔΟΣ", LetterCase::Lower), "οδο\u03C2");
}

// An absent argument is reported at the call's span, 100, a value of the wrong type at 10, and a
// surplus second argument at 21, whether it is positional or named.
TEST(Case, ArgumentErrors) {
  EXPECT_EQ(run(upper_function(), {}), "error: missing argument: text @100");
  EXPECT_EQ(run(upper_function(), {{nullptr, Value::integer(1)}}),
            "error: expected string or content, found integer @10");
  EXPECT_EQ(run(upper_function(), {{nullptr, str("a")}, {nullptr, str("b")}}),
            "error: unexpected argument @21");
  EXPECT_EQ(run(lower_function(), {{nullptr, str("a")}, {"x", str("b")}}),
            "error: unexpected argument: x @21");
}

TEST(Case, ContentIsStyledAndTheInnermostCaseWins) {
  Value body = text_element_content(Str("Hi"));
  Value upper = *call_native(upper_function(), make_args({{nullptr, body}}));
  ASSERT_TRUE(upper.is(ValueKind::Content));
  EXPECT_EQ(case_inside(upper), LetterCase::Upper);

  Value lowered = *call_native(lower_function(), make_args({{nullptr, body}}));
  Value outer = *call_native(upper_function(), make_args({{nullptr, lowered}}));
  // upper of styled content adds its property in front of the inner one,
  // so the lower setting stays innermost.
  EXPECT_EQ(case_inside(outer), LetterCase::Lower);
  // The sequence itself is not styled, so the walk stops there and sees only the outer upper
  // setting. The lower setting belongs to its first child alone.
  Value seq = content_sequence({lowered, text_element_content(Str("x"))});
  EXPECT_EQ(case_inside(*call_native(upper_function(), make_args({{nullptr, seq}}))),
            LetterCase::Upper);
}

}  // namespace
