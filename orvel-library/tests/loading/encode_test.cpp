/*
 * Checks the exact text that JSON encoding gives for a value, from encode_json directly and from
 * the encode function run by the loader fixture. Hand-built values are compared with literal
 * texts, which pins spacing, escapes, key order and float digits. The last test draws random
 * values from a fixed seed, encodes them in both layouts, reads them back with read_json and
 * compares.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "loading_fixture.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/json_reader.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/loading/serialize.h"

namespace orvel::library {
namespace {

Value encode_dict(std::initializer_list<std::pair<const char*, Value>> entries) {
  OrderedMap<Value> map;
  for (const auto& [k, v] : entries) map.insert(Str(k), v);
  return make_dict(std::move(map));
}

Value encode_array(std::initializer_list<Value> items) {
  return make_array(std::vector<Value>(items));
}

TEST(JsonEncode, CompactAndPrettyForms) {
  Value v = encode_dict({{"a", Value::integer(1)},
                         {"b", Value::float_(1.5)},
                         {"c", Value::none()},
                         {"d", encode_array({Value::integer(1), Value::integer(2)})},
                         {"e", encode_array({})},
                         {"f", encode_dict({})}});
  EXPECT_EQ(encode_json(v, false), R"({"a":1,"b":1.5,"c":null,"d":[1,2],"e":[],"f":{}})");
  EXPECT_EQ(encode_json(v, true),
            "{\n  \"a\": 1,\n  \"b\": 1.5,\n  \"c\": null,\n  \"d\": [\n    1,\n    2\n  ],\n"
            "  \"e\": [],\n  \"f\": {}\n}");

  testing::Loader l;
  const FunctionRecord& encode = json_encode_function();
  // The fixture shows a string result as a quoted literal, so the quotes of the JSON appear
  // escaped here.
  EXPECT_EQ(
      l.run(encode, {{nullptr, v}, {"pretty", Value::boolean(false)}}),
      "\"{\\\"a\\\":1,\\\"b\\\":1.5,\\\"c\\\":null,\\\"d\\\":[1,2],\\\"e\\\":[],\\\"f\\\":{}}\"");
  // Without `pretty` the function indents, unlike in the call above.
  EXPECT_EQ(l.run(encode, {{nullptr, encode_array({Value::integer(1)})}}), "\"[\\n  1\\n]\"");
  // The first 30 characters are exactly the expected text; what follows them is left unchecked.
  EXPECT_EQ(l.run(encode, {}).substr(0, 30), "error: missing argument: value");
  EXPECT_EQ(l.run(encode, {{nullptr, Value::none()}, {"pretty", Value::integer(1)}}),
            "error: expected boolean, found integer @arg1");
  EXPECT_EQ(l.run(encode, {{nullptr, Value::none()}, {nullptr, Value::none()}}),
            "error: unexpected argument @arg1");
}

TEST(JsonEncode, ScalarsAndOtherValues) {
  struct Case {
    Value v;
    const char* want;
  };
  const Case cases[] = {
      {Value::float_(std::nan("")), "null"},
      {Value::float_(INFINITY), "null"},
      {Value::float_(-INFINITY), "null"},
      {Value::float_(1.0), "1.0"},
      {Value::float_(-0.0), "-0.0"},
      {Value::float_(0.1), "0.1"},
      {Value::float_(1e300), "1e+300"},
      {Value::integer(INT64_MIN), "-9223372036854775808"},
      {Value::boolean(true), "true"},
      {bytes_of_vector({1, 2, 3}), "\"bytes(3)\""},
      {Value::length(Length::pt(2)), "\"2pt\""},
      {Value::auto_(), "\"auto\""},
      {Value::str("q\"\\\n\x01\t/é"), "\"q\\\"\\\\\\n\\u0001\\t/é\""},
      {Value::symbol_single("→"), "\"→\""},
  };
  for (const Case& c : cases) EXPECT_EQ(encode_json(c.v, false), c.want) << c.want;
}

TEST(JsonEncode, ContentIsAMapStartingWithFunc) {
  Value text = text_element_content(Str("hi"));
  EXPECT_EQ(encode_json(text, false), R"({"func":"text","text":"hi"})");
}

TEST(JsonEncode, ArraysNestedAHundredThousandDeep) {
  Value v = Value::integer(0);
  for (int i = 0; i < 100000; ++i) v = encode_array({v});
  // 100000 opening brackets, one digit and as many closing brackets make 200001 characters, with
  // the digit at index 100000. An encoder that recursed on the call stack for each level could
  // overflow it here.
  std::string out = encode_json(v, false);
  EXPECT_EQ(out.size(), 200001u);
  EXPECT_EQ(out.substr(99998, 5), "[[0]]");
}

// Random NaN-free values encode and read back equal.
Value encode_random_value(std::mt19937_64& rng, int depth) {
  // From depth 4 on only the five scalar kinds are drawn, so containers nest at most four deep and
  // the recursion ends.
  int pick = static_cast<int>(rng() % (depth > 3 ? 5 : 7));
  switch (pick) {
    case 0:
      return Value::none();
    case 1:
      return Value::boolean(rng() & 1);
    case 2:
      return Value::integer(static_cast<int64_t>(rng()));
    case 3: {
      double x;
      // Infinities and NaN are drawn again, since they would encode as null and read back as none.
      do {
        uint64_t bits = rng();
        std::memcpy(&x, &bits, sizeof x);
      } while (!std::isfinite(x));
      return Value::float_(x);
    }
    case 4: {
      std::string s;
      // Whole pieces are joined, so a multi-byte character is not split and the text stays valid
      // UTF-8.
      for (size_t n = rng() % 8; n > 0; --n) {
        static const char* pieces[] = {"a", "\"", "\\", "\n", "\x01", "é", "😀", "/"};
        s += pieces[rng() % 8];
      }
      return Value::str(Str(s));
    }
    case 5: {
      std::vector<Value> items;
      for (size_t n = rng() % 4; n > 0; --n) items.push_back(encode_random_value(rng, depth + 1));
      return make_array(std::move(items));
    }
    default: {
      OrderedMap<Value> map;
      // Six possible names let keys repeat, and none of them is the key that the reader turns into
      // a datetime.
      for (size_t n = rng() % 4; n > 0; --n)
        map.insert(Str("k" + std::to_string(rng() % 6)), encode_random_value(rng, depth + 1));
      return make_dict(std::move(map));
    }
  }
}

TEST(JsonEncode, RoundTripsThroughTheReader) {
  std::mt19937_64 rng(33);
  for (int i = 0; i < 2000; ++i) {
    Value v = encode_random_value(rng, 0);
    for (bool pretty : {false, true}) {
      std::string text = encode_json(v, pretty);
      auto back = read_json({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
      ASSERT_TRUE(back.ok()) << text << ": " << back.error().detail;
      EXPECT_TRUE(value_equal(*back, v)) << text;
    }
  }
}

}  // namespace
}  // namespace orvel::library
