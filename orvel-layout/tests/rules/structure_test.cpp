// Lists and headings as realization shows them.
#include <gtest/gtest.h>

#include <string>

#include "orvel-library/foundations/content.h"
#include "orvel-library/model/list.h"
#include "rules_fixture.h"

namespace orvel::layout::testing {
namespace {

// The realized pairs from the first one that starts with `from`.
std::string from(const std::string& realized, const std::string& start) {
  size_t at = realized.find(start);
  return at == std::string::npos ? realized : realized.substr(at);
}

TEST(ListRules, TightListsAttachTheLeadingInFront) {
  EXPECT_EQ(from(realize_markup("a\n- b\n- c"), "tag start list"),
            "tag start list\nv(amount: 0.65em, weak: true)\nblock(body: auto)\ntag end\n");
  EXPECT_EQ(from(realize_markup("a\n+ b\n\n+ c"), "tag start enum"),
            "tag start enum\nblock(body: auto)\ntag end\n");
  EXPECT_EQ(from(realize_markup("#set par(leading: 1em)\na\n- b"), "tag start list"),
            "tag start list\nv(amount: 1em, weak: true)\nblock(body: auto)\ntag end\n");
  // The spacing attaches the list to the paragraph before it.
  EXPECT_NE(show(lib::make_content(lib::ListElem())).debug.find("attach: Some(true)"),
            std::string::npos);
}

TEST(HeadingRules, NumberSpacingAndHangingIndent) {
  struct Case {
    const char* markup;
    double number_width;  // what the number measures, in 1/127 pt
    const char* block;
  };
  const Case cases[] = {
      {"= A", 0, "block(body: [A])"},
      // The number's width plus 0.3em of the heading's 15.4pt text.
      {"#set heading(numbering: \"1.\")\n= A", 1000,
       "block(inset: (left: 0% + 12.49pt), body: sequence(h(amount: -12.49pt), [0.], h(amount: "
       "0.3em, weak: true), [A]))"},
      {"#set heading(numbering: \"1.\")\n#set text(dir: rtl)\n= A", 1000,
       "block(inset: (right: 0% + 12.49pt), body: sequence(h(amount: -12.49pt), [0.], "
       "h(amount: 0.3em, weak: true), [A]))"},
      {"#set heading(numbering: \"1.\")\n#set align(center)\n= A", 1000,
       "block(body: sequence([0.], h(amount: 0.3em, weak: true), [A]))"},
      {"#set heading(hanging-indent: 1em)\n= A", 0,
       "block(inset: (left: 0% + 15.4pt), body: sequence(h(amount: -15.4pt), [A]))"},
      {"#set heading(numbering: \"1.\", hanging-indent: 1em)\n= A", 1000,
       "block(inset: (left: 0% + 15.4pt), body: sequence(h(amount: -15.4pt), [0.], h(amount: "
       "0.3em, weak: true), [A]))"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(from(realize_markup(c.markup, c.number_width), "tag start heading"),
              "tag start heading\n" + std::string(c.block) + "\ntag end\n")
        << c.markup;
}

TEST(HeadingRules, NumberingErrorsPassThrough) {
  std::string realized =
      realize_markup("#set heading(numbering: n => 1 + \"a\")\n= A");
  EXPECT_NE(realized.find("cannot add integer and string"), std::string::npos) << realized;
  EXPECT_EQ(realized.find("block("), std::string::npos) << realized;
}

}  // namespace
}  // namespace orvel::layout::testing
