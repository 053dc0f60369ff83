/*
 * Checks how `value_display` turns a value into content: numbers, versions, strings and symbols
 * become plain text, several other kinds become raw elements holding their representation, and
 * content and modules hand over the content they already have. Expected results are compared
 * through `repr_string`, or by header address where the very same content must come back.
 */
#include "orvel-library/foundations/value_display.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/text/raw.h"

using namespace orvel::library;

namespace {

TEST(ValueDisplay, ValuesOfEachKindShowAsTheirText) {
  struct Case {
    Value v;
    // Negative numbers show U+2212, not the ASCII hyphen, and negative zero shows no sign. The
    // decimal keeps its trailing zero, and markup characters in a string stay literal text.
    const char* expected;  // the content's representation
  } cases[] = {
      {Value::integer(-12), "[\u221212]"},
      {Value::integer(0), "[0]"},
      {Value::float_(2.0), "[2]"},
      {Value::float_(0.5), "[0.5]"},
      {Value::float_(-1.5), "[\u22121.5]"},
      {Value::float_(-0.0), "[0]"},
      {Value::float_(std::nan("")), "[NaN]"},
      {Value::float_(-std::numeric_limits<double>::infinity()), "[\u2212\u221E]"},
      {Value::decimal(*decimal_parse("-3.50")), "[\u22123.50]"},
      {Value::version({1, 2, 3}), "[1.2.3]"},
      {Value::str(Str("none")), "[none]"},
      {Value::str(Str("#x*")), "[#x*]"},
      {Value::symbol_single("→"), "[→]"},
      {Value::boolean(true), "raw(text: \"true\", block: false, lang: \"orvc\")"},
      {Value::auto_(), "raw(text: \"auto\", block: false, lang: \"orvc\")"},
      {Value::length(Length::pt(2)), "raw(text: \"2pt\", block: false, lang: \"orvc\")"},
  };
  for (auto& c : cases) {
    std::string shown = repr_string(value_display(c.v));
    EXPECT_EQ(shown, c.expected) << repr_string(c.v);
  }
  EcoVec<Value> pair;
  pair.push_back(Value::integer(1));
  pair.push_back(Value::integer(2));
  EXPECT_EQ(repr_string(value_display(Value::array(pair))),
            "raw(text: \"(1, 2)\", block: false, lang: \"orvc\")");
}

TEST(ValueDisplay, NoneIsTheSharedEmptyContentAndTextIsPlainText) {
  Value none = value_display(Value::none());
  // Equal headers mean that none gives the one shared empty content and no new element.
  EXPECT_EQ(none.as_content().header, empty_content().as_content().header);
  Value text = value_display(Value::str(Str("a b")));
  EXPECT_EQ(text.as_content().elem, &element_record<TextElem>());
  EXPECT_EQ(text.span(), kDetachedSpan);
  Value raw = value_display(Value::boolean(false));
  EXPECT_EQ(raw.as_content().elem, &element_record<RawElem>());
}

TEST(ValueDisplay, ContentKeepsItsIdentityLabelLocationAndSpan) {
  Value c = text_element_content(Str("x"));
  c.set_span(77);
  // The header is made unique before it is written, and its address is taken only then, since
  // making it unique may move the content to a new header.
  ContentHeader* header = make_content_unique(c);
  header->label = 5;
  header->location = Location{{1, 2}};
  Value shown = value_display(c);
  EXPECT_EQ(shown.as_content().header, header);
  EXPECT_EQ(shown.span(), 77u);
  EXPECT_EQ(shown.as_content().header->label, 5u);
}

TEST(ValueDisplay, ModulesShowTheirContent) {
  auto record = make_rc<ModuleRecord>();
  record->content = text_element_content(Str("body"));
  const ContentHeader* body = record->content.as_content().header;
  Value shared = Value::module(Str("m"), record);
  // Another holder keeps the record: the content is shared, not taken.
  EXPECT_EQ(value_display(shared).as_content().header, body);
  EXPECT_TRUE(record->content.is(ValueKind::Content));
  // Dropping this holder leaves `shared` as the only one, so the next call, which moves it in,
  // covers the case where the record has no other owner. The same header must come out either way.
  record = {};
  EXPECT_EQ(value_display(std::move(shared)).as_content().header, body);
  // A module without content of its own shows as empty content.
  EXPECT_EQ(repr_string(value_display(new_module("calc", Scope()))), "[]");
}

}  // namespace
