/*
 * Checks the scope built for the html module and the span element that colours text. The module
 * test relies on the order of the bindings, and the colour test follows one body from input to
 * finished element.
 */
#include <gtest/gtest.h>

#include "orvel-html/html_model.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/html/html_elem.h"
#include "orvel-library/html/html_tags.h"

using namespace orvel::library;

TEST(HtmlModel, ModuleStartsWithElemAndFrame) {
  Value module = orvel::html::build_html_scope();
  EXPECT_EQ(module.module_name(), "html");
  const ModuleRecord& m = *module.as_module();
  const auto& entries = m.scope.bindings.entries();
  // At least two entries must exist before the first two are indexed; further bindings may follow
  // them.
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, "elem");
  EXPECT_EQ(entries[1].key, "frame");
  EXPECT_TRUE(value_equal(m.content, empty_content()));
}

TEST(HtmlModel, SpanColorHoldsOneColourProperty) {
  Color orange;
  // The channels 1, 128/255 and 0 become the bytes ff, 80 and 00, hence "#ff8000" below.
  orange.process = ProcessColor{ColorSpace::Rgb, {1, 128 / 255.f, 0, 1}};
  Value body = text_element_content("x");
  body.set_span(77);
  Value span = orvel::html::html_span_color(body, orange);
  const HtmlElem& e = html_elem_of(span);
  EXPECT_EQ(e.tag, orvel::utils::pico_constant("span"));
  EXPECT_TRUE(html_tag_in_grouping_set(e.tag));
  EXPECT_FALSE(e.attrs.has_value());
  ASSERT_TRUE(e.body && e.body->has_value());
  EXPECT_TRUE(value_equal((*e.body)->v, body));
  ASSERT_TRUE(e.css.has_value());
  ASSERT_EQ(e.css->list.size(), 1u);
  EXPECT_EQ(e.css->list[0].name, "color");
  EXPECT_EQ(e.css->list[0].value, "#ff8000");
  // The new element takes over the span of the body it wraps.
  EXPECT_EQ(span.span(), 77u);
}
