// The document element: the casts of its metadata fields, its construction
// and the show styles of the fields set on it.
#include "orvel-library/model/document.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/content.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using orvel::library::testing::make_args;
using orvel::library::testing::outcome;

namespace {

using orvel::library::testing::str;
using orvel::library::testing::array;

// Joins construction and outcome, so a test can compare the value or the error as one text.
std::string document_construct(std::initializer_list<std::pair<const char*, Value>> items) {
  EngineContext engine;
  Args args = make_args(items);
  return outcome(element_record<DocumentElem>().construct(engine, args));
}

TEST(Document, MetadataCasts) {
  const Value body = text_element_content(Str("b"));
  // A list is cast item by item: the author array fails on its second item, and the message names
  // that item's type, not the array's. Format names are matched with their case, so `HTML` is
  // refused just like the unknown `docx`.
  const std::pair<std::vector<std::pair<const char*, Value>>, const char*> cases[] = {
      {{{"author", array({str("A"), Value::integer(1)})}}, "error: expected string, found integer"},
      {{{"keywords", Value::integer(5)}}, "error: expected string or array, found integer"},
      {{{"format", str("HTML")}}, "error: expected \"pdf\", \"png\", \"svg\", \"html\", or auto"},
      {{{"format", str("docx")}}, "error: expected \"pdf\", \"png\", \"svg\", \"html\", or auto"},
  };
  for (const auto& [named, want] : cases) {
    EngineContext engine;
    Args args = make_args({{nullptr, str("a.pdf")}});
    // The path comes before and the body after the named arguments, so neither is missing and the
    // metadata is the only thing that can fail.
    for (const auto& [name, v] : named) args.push_named(Str(name), v, 10);
    args.push_positional(body);
    std::string got = outcome(element_record<DocumentElem>().construct(engine, args));
    // Only the beginning is compared, because the outcome goes on after the message, for example
    // with the span. The full text is printed on failure.
    EXPECT_EQ(got.substr(0, std::string(want).size()), want) << got;
  }
  // A lone string is taken as a list of one. The way back does not undo this: the field's value is
  // an array even for a single author.
  auto authors = Cast<StrList>::cast(str("A"));
  ASSERT_TRUE(authors.ok());
  EXPECT_EQ(authors->items.size(), 1u);
  EXPECT_TRUE(FieldType<StrList>::to_value(*authors).is(ValueKind::Array));
  // A default-made value must be accepted as a date too, not only an actual date.
  EXPECT_TRUE(Cast<DocumentDate>::cast(Value()).ok());
}

TEST(Document, ConstructionNeedsPathAndBody) {
  // With both missing, the path is the one reported; the body's error shows only once a path is
  // there.
  EXPECT_EQ(document_construct({}), "error: missing argument: path @100");
  EXPECT_EQ(document_construct({{nullptr, str("a.pdf")}}), "error: missing argument: body @100");
}

TEST(Document, ShowStylesHoldTheFieldsSetOnIt) {
  EngineContext engine;
  Args args = make_args({{nullptr, str("a.pdf")}, {"title", str("T")},
                         {nullptr, text_element_content(Str("b"))}});
  auto doc = element_record<DocumentElem>().construct(engine, args);
  ASSERT_TRUE(doc.ok());
  const ShowStylesOps* ops = element_record<DocumentElem>().capability<ShowStylesOps>();
  ASSERT_NE(ops, nullptr);
  // The path and the body are set as well, but only the title may turn into a style, hence the
  // size of one.
  Styles styles = ops->show_styles(doc->as_content(), StyleChain());
  ASSERT_EQ(styles.size(), 1u);
  // The 2 is a position in the element's field table, so putting a field ahead of it there changes
  // this number.
  EXPECT_EQ(styles[0].property()->field, 2);
}

}  // namespace
