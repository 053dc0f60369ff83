/*
 * Checks that a holder of one JSON value acts as a plain value: copies are independent, and a
 * moved-from holder can be assigned again. The second test makes it a record field, reads text
 * into it and writes it back. Comparisons use compact text, so key order counts too.
 */
#include "lw-json/value.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "lw-json/record.h"

namespace lw::json {
namespace {

TEST(Held, KeepsItsOwnValueThroughCopiesAndMoves) {
  const Held empty;
  EXPECT_TRUE(empty->is_null());

  Held a(Value{{"k", {1, 2}}});
  Held copy = a;
  (*copy)["k"].push_back(3);
  EXPECT_EQ(write_compact(*a), R"({"k":[1,2]})");
  EXPECT_EQ(write_compact(*copy), R"({"k":[1,2,3]})");
  EXPECT_FALSE(a == copy);

  Held moved = std::move(copy);
  EXPECT_EQ(write_compact(*moved), R"({"k":[1,2,3]})");
  copy = a;  // a moved-from holder takes a value again
  EXPECT_TRUE(copy == a);
  moved = std::move(a);
  const Held& same = moved;
  // Through the reference, one object stands on both sides of a copy assignment, which must leave
  // its value intact.
  moved = same;  // copied onto itself
  EXPECT_EQ(write_compact(*moved), R"({"k":[1,2]})");
}

struct Page {
  std::string id;
  Held flags;
  Extra extra;
};

constexpr Field<Page> kPageFields[] = {
    field<&Page::id>("id"),
    field<&Page::flags>("flags", Need::Optional, Emit::UnlessNull),
};
constexpr Record<Page> kPage{kPageFields, &Page::extra};

TEST(Held, RecordsReadAndWriteItAsAnyValue) {
  // Declared fields are written first in table order, then unknown keys in byte order, so `late`
  // precedes `more`. A null `flags` is left out like a missing one.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"id":"a","more":{"y":1,"x":2},"flags":{"z":true,"b":[null]},"late":0})",
       R"({"id":"a","flags":{"b":[null],"z":true},"late":0,"more":{"x":2,"y":1}})"},
      {R"({"id":"b","flags":"text"})", R"({"id":"b","flags":"text"})"},
      {R"({"id":"c","flags":null})", R"({"id":"c"})"},
      {R"({"id":"d"})", R"({"id":"d"})"},
  };
  for (const auto& [text, written] : cases) {
    auto value = parse(text);
    ASSERT_TRUE(value.ok()) << text;
    auto page = read_record(*value, kPage);
    ASSERT_TRUE(page.ok()) << text;
    EXPECT_EQ(write_compact(write_record(*page, kPage)), written) << text;
  }
}

}  // namespace
}  // namespace lw::json
