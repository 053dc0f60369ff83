/*
 * Checks how content becomes HTML text. Most cases build an element with span or pack_html_elem,
 * may put a role on it with html_style_role, and compare what converted_body returns. That helper
 * realizes the content under the HTML target, converts the result to a tree, writes the tree and
 * cuts out the part that came from the content. The last test instead runs a whole HTML compile
 * from source, including its repeated attempts.
 */
#include <gtest/gtest.h>

#include <string>

#include "orvel-html/html_document.h"
#include "orvel-html/html_rules.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/layout/locator.h"
#include "orvel/compile.h"
#include "orvel/compile_html.h"
#include "orvel/routines.h"
#include "project.h"

namespace lib = orvel::library;
using orvel::utils::pico_constant;

namespace {

// The body the writer makes for `content` realized and converted under the
// HTML target, with the HTML library's show rules.
std::string converted_body(const lib::Value& content) {
  orvel::testing::Project project;
  // The main file stays empty; the project is needed only for the world the engine works with.
  project.write("main.orv", "");
  auto world = project.world("main.orv");
  orvel::utils::Tracked<lib::World> tracked(*world);
  lib::Property target;
  // The target is set as a style property at the root of the chain, so that the realization picks
  // the show rules for HTML.
  target.element = &lib::element_record<lib::TargetElem>();
  target.field = 0;
  target.value = lib::Rc<lib::PropertyValue>(
      lib::make_rc<lib::TypedProperty<lib::Target>>(lib::Target::Html));
  lib::Styles styles;
  styles.push_back(lib::Style(std::move(target)));
  lib::EngineContext engine;
  engine.routines = &orvel::engine_routines();
  engine.world = &tracked;
  lib::SplitLocator locator;
  lib::RealizationArena arena;
  lib::DocumentInfo info;
  // After text, so that the paragraph around stands outside the styles.
  lib::ContentValue input{lib::join_content(lib::text_element_content(lib::Str("a ")), content)};
  auto pairs = engine.routines->realize(lib::RealizationKind::Document, &info, engine, locator,
                                        arena, input, lib::StyleChain(styles));
  EXPECT_TRUE(pairs.ok());
  // The pairs are read below, so a failed realization has to leave here; the expectation above has
  // already recorded it.
  if (!pairs.ok()) return "";
  orvel::html::HtmlDocument document;
  auto tree = std::make_shared<orvel::html::HtmlTree>();
  EXPECT_TRUE(orvel::html::html_convert_pairs(engine, locator, *pairs, *tree, nullptr).ok());
  document.tree = tree;
  std::string html = orvel::html::write_html_document(document);
  size_t from = html.find("<body>") + 6;
  std::string body = html.substr(from, html.find("</body>") - from);
  size_t p = body.find("<p>a ");
  // Strips the paragraph and the leading text. For "<p>a <em>y</em></p>" p is 0 and the closing
  // tag starts at 15, so 10 characters from position 5 remain, which is "<em>y</em>". Without such
  // a paragraph the whole body is returned and shows up in the failed comparison.
  return p == std::string::npos ? body : body.substr(p + 5, body.rfind("</p>") - p - 5);
}

// Makes a span around the text "x" with the given attributes in the given order. The CSS property
// is set only when css_value is not null.
lib::Value span(std::initializer_list<std::pair<const char*, const char*>> attrs,
                const char* css_value = nullptr) {
  lib::HtmlAttrs own;
  for (auto [k, v] : attrs) own.push(orvel::utils::intern_pico_string(k), lib::Str(v));
  std::optional<lib::Properties> css;
  if (css_value) {
    css.emplace();
    lib::properties_push(*css, "text-decoration", lib::Str(css_value));
  }
  return lib::pack_html_elem(pico_constant("span"), own,
                             lib::OptionalContent(lib::ContentValue{lib::text_element_content(lib::Str("x"))}),
                             css, std::nullopt);
}

TEST(HtmlConversion, RolesAndCssBecomeAttributesAfterTheElementsOwn) {
  struct Case {
    lib::Value content;
    std::string body;
  };
  const Case cases[] = {
      {orvel::html::html_style_role(span({{"class", "a"}}), "doc-noteref"),
       "<span class=\"a\" role=\"doc-noteref\">x</span>"},
      // An own role stays the only one.
      {orvel::html::html_style_role(span({{"role", "note"}}), "doc-noteref"),
       "<span role=\"note\">x</span>"},
      {span({}, "underline"), "<span style=\"text-decoration: underline\">x</span>"},
      // The CSS joins an own style rather than making a second attribute.
      {span({{"style", "color: red;"}}, "underline"),
       "<span style=\"color: red; text-decoration: underline\">x</span>"},
  };
  for (const Case& c : cases) EXPECT_EQ(converted_body(c.content), c.body);
}

TEST(HtmlConversion, TheRoleIsTheFirstElementsAloneAndAnEarlierOneWins) {
  lib::Value em = lib::pack_html_elem(
      pico_constant("em"), std::nullopt,
      lib::OptionalContent(lib::ContentValue{lib::text_element_content(lib::Str("y"))}),
      std::nullopt, std::nullopt);
  lib::Value outer_span = lib::pack_html_elem(pico_constant("span"), std::nullopt,
                                              lib::OptionalContent(lib::ContentValue{em}),
                                              std::nullopt, std::nullopt);
  // The nested em must come out without a role; a style that simply applied to everything inside
  // would mark it as well.
  EXPECT_EQ(converted_body(orvel::html::html_style_role(outer_span, "doc-biblioref")),
            "<span role=\"doc-biblioref\"><em>y</em></span>");

  // A second role goes in front of the styled content's entries, in a copy:
  // the role given first stays in force, and the shared original unchanged.
  lib::Value inner = orvel::html::html_style_role(span({}), "doc-backlink");
  lib::Value outer = orvel::html::html_style_role(inner, "doc-noteref");
  // The cast is unchecked, so this may be given only styled content, such as html_style_role
  // returns.
  auto entries = [](const lib::Value& styled) {
    return static_cast<const lib::StyledElem&>(*styled.as_content().header).styles.v.as_styles().size();
  };
  // Counted after the outer role was added, so a change made in place would show up here as 2.
  EXPECT_EQ(entries(inner), 1u);
  EXPECT_EQ(entries(outer), 2u);
  EXPECT_EQ(converted_body(outer), "<span role=\"doc-backlink\">x</span>");
  EXPECT_EQ(converted_body(inner), "<span role=\"doc-backlink\">x</span>");
}

TEST(HtmlCompile, UsesTheHtmlLibraryAndListsNotesAfterTheDocument) {
  orvel::testing::Project project;
  project.write("main.orv",
                "#html.elem(\"h2\")[Intro] <intro>\n"
                "#context query(<intro>).len()\n");
  auto world = project.world("main.orv");
  orvel::HtmlCompileOutcome out = orvel::compile_html_document(*world);
  ASSERT_TRUE(out.output.ok()) << orvel::join_diagnostic_messages(out.output.error());
  // The query sees the heading only from the second run on.
  EXPECT_EQ(out.attempts, 2u);
  // There is an endnotes value even though the source has no footnote.
  EXPECT_TRUE(out.output->endnotes.has_value());
  std::string html = orvel::html::write_html_document(*out.output);
  // The label on the heading is written out as the element's id.
  EXPECT_NE(html.find("<h2 id=\"intro\">Intro</h2>"), std::string::npos) << html;
  // The single match of the query, from the last attempt; the first one had no heading to find.
  EXPECT_NE(html.find("<p>1</p>"), std::string::npos) << html;
}

}  // namespace
