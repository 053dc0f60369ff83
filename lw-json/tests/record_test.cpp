/*
 * Checks records, the tables that tie struct members to JSON keys, in both directions. Text is
 * parsed to a value, read_record fills a struct or gives an error text, and write_record turns the
 * struct back into a value. Box sits inside Shelf both in a list and as an optional, so defaults
 * and error paths are tested below the top level. The last test covers the kind names found in
 * error texts.
 */
#include "lw-json/record.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace lw::json {
namespace {

struct Box {
  double w = 0;
  std::uint8_t level = 1;
};

struct Shelf {
  std::string name;
  bool open = false;
  std::vector<Box> boxes;
  std::optional<Box> lid;
  std::optional<std::string> label;
  std::vector<std::string> tags;
  std::map<std::string, std::string> notes;
  Value anything;
  Extra extra;
};

constexpr Field<Box> kBoxFields[] = {
    field<&Box::w>("w"),
    field<&Box::level>("level", Need::Optional),
};
constexpr Record<Box> kBox{kBoxFields};

// The order here is the order of writing. `lid` and `label` are both std::optional, but only `lid`
// is dropped when empty; `label` is written as null.
constexpr Field<Shelf> kShelfFields[] = {
    field<&Shelf::name>("name"),
    field<&Shelf::open>("open", Need::Optional),
    field<&Shelf::boxes, &kBox>("boxes", Need::Optional),
    field<&Shelf::lid, &kBox>("lid", Need::Optional, Emit::UnlessNull),
    field<&Shelf::label>("label", Need::Optional),
    field<&Shelf::tags>("tags", Need::Optional),
    field<&Shelf::notes>("notes", Need::Optional),
    field<&Shelf::anything>("anything", Need::Optional),
};
// Keys outside the table land in `extra` and are written back after the declared ones.
constexpr Record<Shelf> kShelf{kShelfFields, &Shelf::extra};

// Takes valid JSON only: the expectation records a parse failure but does not stop, and the next
// line needs a value.
Read<Shelf> read(std::string_view text) {
  auto v = parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return read_record(*v, kShelf);
}

TEST(Record, ReadsWritesAndKeepsUnknownKeysInByteOrder) {
  const std::string text =
      R"({"name":"A","open":true,"boxes":[{"w":2,"level":0},{"w":1.5}],"lid":{"w":3},)"
      R"("label":null,"tags":["x"],"notes":{"b":"2","a":"1"},"anything":[1,{"k":null}],)"
      R"("zeta":1,"alpha":{"deep":[true]}})";
  auto s = read(text);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s->boxes.size(), 2u);
  EXPECT_EQ(s->boxes[1].level, 1);  // missing optional keeps the default
  ASSERT_TRUE(s->lid.has_value());
  EXPECT_FALSE(s->label.has_value());
  // `w` is a double, so the integer 2 comes back as 2.0. `notes` is a std::map and sorts its keys,
  // and unknown `alpha` goes before `zeta` although the text has them reversed.
  EXPECT_EQ(write_compact(write_record(*s, kShelf)),
            R"({"name":"A","open":true,"boxes":[{"w":2.0,"level":0},{"w":1.5,"level":1}],)"
            R"("lid":{"w":3.0,"level":1},"label":null,"tags":["x"],"notes":{"a":"1","b":"2"},)"
            R"("anything":[1,{"k":null}],"alpha":{"deep":[true]},"zeta":1})");

  Shelf bare;
  bare.name = "B";
  EXPECT_EQ(write_compact(write_record(bare, kShelf)),
            R"({"name":"B","open":false,"boxes":[],"label":null,"tags":[],"notes":{},)"
            R"("anything":null})");
}

TEST(Record, EveryFaultNamesItsPathInOneWording) {
  // A fault in a field's own value or list element is named in the quoted path, as in `boxes[1]`.
  // A fault inside a nested record keeps that record's wording with the outer path in front, as in
  // `boxes[0]: missing field`. The range 0 to 255 comes from uint8_t: 256 is a wrong value, but
  // 1.0 is a wrong type although it is whole.
  const std::pair<const char*, const char*> cases[] = {
      {R"([])", "invalid type: an array, expected an object"},
      {R"({})", "missing field `name`"},
      {R"({"name":null})", "invalid type for `name`: null, expected a string"},
      {R"({"name":"A","open":"yes"})", "invalid type for `open`: a string, expected a boolean"},
      {R"({"name":"A","boxes":{}})", "invalid type for `boxes`: an object, expected an array"},
      {R"({"name":"A","boxes":[{"w":1},3]})",
       "invalid type for `boxes[1]`: an integer, expected an object"},
      {R"({"name":"A","boxes":[{}]})", "boxes[0]: missing field `w`"},
      {R"({"name":"A","lid":{"w":"1"}})", "lid: invalid type for `w`: a string, expected a number"},
      {R"({"name":"A","lid":{"w":1,"level":256}})",
       "lid: invalid value for `level`: 256, expected an integer from 0 to 255"},
      {R"({"name":"A","lid":{"w":1,"level":-1}})",
       "lid: invalid value for `level`: -1, expected an integer from 0 to 255"},
      {R"({"name":"A","lid":{"w":1,"level":1.0}})",
       "lid: invalid type for `level`: a float, expected an integer from 0 to 255"},
      {R"({"name":"A","tags":["x",2]})",
       "invalid type for `tags[1]`: an integer, expected a string"},
      {R"({"name":"A","notes":{"k":false}})",
       "invalid type for `notes.k`: a boolean, expected a string"},
  };
  for (const auto& [text, message] : cases) {
    auto s = read(text);
    ASSERT_FALSE(s.ok()) << text;
    EXPECT_EQ(s.error(), message) << text;
  }
}

// Both namings of every kind: the records' plain one and the arguments' one
// that shows a scalar's value.
TEST(Record, NamesEveryKindPlainOrWithItsScalar) {
  // Each row holds the JSON text, its plain name and its name with the scalar. A string is named
  // alike in both, so its content does not show.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"null", "null", "null"},
      {"true", "a boolean", "boolean `true`"},
      {"false", "a boolean", "boolean `false`"},
      {"-3", "an integer", "integer `-3`"},
      {"18446744073709551615", "an integer", "integer `18446744073709551615`"},
      {"1.5", "a float", "floating point `1.5`"},
      {"\"x\"", "a string", "a string"},
      {"[1]", "an array", "an array"},
      {"{}", "an object", "an object"},
  };
  for (const auto& [text, kind, with_scalar] : cases) {
    auto v = parse(text);
    ASSERT_TRUE(v.ok()) << text;
    EXPECT_EQ(type_name(*v), kind) << text;
    EXPECT_EQ(type_name(*v, Naming::KindAndScalar), with_scalar) << text;
  }
}

}  // namespace
}  // namespace lw::json
