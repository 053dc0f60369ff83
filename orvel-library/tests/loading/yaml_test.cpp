/*
 * Checks YAML in both directions: read_yaml turns text into values, encode_yaml writes values as
 * text, and generated values must survive the trip through both. The reader tests compare a
 * one-line printout or an error message, using tables for scalars, tags, aliases, limits and
 * encodings. Others look at the values themselves, for instance to see that aliases do not share a
 * container. The tests with a Loader call the library functions and check how reader positions
 * become byte ranges in a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "loading_fixture.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/json_reader.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/loading/yaml_format.h"

namespace orvel::library {
namespace {

// Borrows the characters without copying, so the string must outlive the span. A temporary passed
// within the same full expression as read_yaml is still alive during the call.
std::span<const uint8_t> yaml_bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Only the detail is compared, since the reader's messages already contain their line and column
// or byte offset.
std::string yaml_read(std::string_view text) {
  auto r = read_yaml(yaml_bytes(text));
  if (r) return testing::one_line(repr_string(*r));
  return "error: " + r.error().detail;
}

// Balanced brackets keep the text valid, so depth alone decides: 128 levels are read, and the
// 129th bracket is refused at column 129.
std::string nested_sequences(int n) { return std::string(n, '[') + std::string(n, ']'); }

// Nine levels of ten aliases each: 10^9 copies if every alias were expanded.
std::string yaml_laughs() {
  std::string doc = "a0: &a0 [\"lol\"]\n";
  for (int level = 1; level <= 9; ++level) {
    doc += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) doc += (i ? ", *a" : "*a") + std::to_string(level - 1);
    doc += "]\n";
  }
  return doc;
}

TEST(YamlReader, ScalarsTagsAndStructure) {
  struct Case {
    std::string text;
    std::string want;
  };
  // A plain scalar that fits no number form stays a string, as "010" and the overflowing "1e999"
  // do, whereas an explicit tag such as !!int turns a mismatch into an error. 18446744073709551616
  // is 2^64, too large for int64, and becomes a float. Scalar keys are kept as strings, a repeated
  // key keeps its first place with its last value, and "<<" is an ordinary key that merges
  // nothing. In "&a [*a]" the node contains itself, which ends at the recursion limit.
  const Case cases[] = {
      {"", "none"},
      {"# only a comment\n", "none"},
      {"010", "\"010\""},
      {"-010", "\"-010\""},
      {"0o10", "8"},
      {"0x1F", "31"},
      {"0x1f", "31"},
      {"0b101", "5"},
      {"+5", "5"},
      {"-0x10", "-16"},
      {"1_000", "\"1_000\""},
      {".5", "0.5"},
      {"1e3", "1000.0"},
      {"1e999", "\"1e999\""},
      {".inf", "float.inf"},
      {"-.Inf", "-float.inf"},
      {"+.nan", "\"+.nan\""},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"9223372036854775807", "9223372036854775807"},
      {"Yes", "\"Yes\""},
      {"on", "\"on\""},
      // Words a float parse would take, and letters that start keywords.
      {"inf", "\"inf\""},
      {"Infinity", "\"Infinity\""},
      {"nan", "\"nan\""},
      {"e5", "\"e5\""},
      {"- n\n- t\n- f\n- Null\n- False", "(\"n\", \"t\", \"f\", none, false)"},
      {"TRUE", "true"},
      {"~", "none"},
      {"a:\nb: ''", "(a: none, b: \"\")"},
      {"'5'", "\"5\""},
      {"|\n  5\n", "\"5\\n\""},
      {"1: x\ntrue: y\n~: z", "(\"1\": \"x\", true: \"y\", \"~\": \"z\")"},
      {"a: 1\na: 2\nb: 3", "(a: 2, b: 3)"},
      // A repeated key whose new value holds the same key again.
      {"a: {a: 1}\nb: 2\na: {a: [3], b: {a: 4}}", "(a: (a: (3,), b: (a: 4)), b: 2)"},
      // Past the few entries a map scans, with a long key in two maps.
      {"{k0: 0, k1: 1, k2: 2, k3: 3, k4: 4, k5: 5, k6: 6, k7: 7, k8: 8, k9: 9, k3: x}",
       "(k0: 0, k1: 1, k2: 2, k3: \"x\", k4: 4, k5: 5, k6: 6, k7: 7, k8: 8, k9: 9)"},
      {"- {a key longer than sixteen: 1}\n- {a key longer than sixteen: 2}",
       "((\"a key longer than sixteen\": 1), (\"a key longer than sixteen\": 2))"},
      // Containers sized by their children, each nested one skipped whole.
      {"- {a: [1, {b: 2}], c: 3}\n- [[y], []]", "((a: (1, (b: 2)), c: 3), ((\"y\",), ()))"},
      {"? {a: 1}\n: x", "error: invalid type: map, expected a string at line 1 column 3"},
      {"? [1]\n: x", "error: invalid type: sequence, expected a string at line 1 column 3"},
      {"!custom 5", "error: invalid type: enum, expected a Orvel value at line 1 column 1"},
      {"- !custom [1]", "error: invalid type: enum, expected a Orvel value at line 1 column 3"},
      {"!!str 5", "\"5\""},
      {"!!int 0x10", "16"},
      {"!!int x", "error: invalid value: string \"x\", expected an integer at line 1 column 1"},
      {"!!float 1", "1.0"},
      {"!!float x", "error: invalid value: string \"x\", expected a float at line 1 column 1"},
      {"!!bool True", "true"},
      {"!!bool yes", "error: invalid value: string \"yes\", expected a boolean at line 1 column 1"},
      {"!!null ~", "none"},
      {"!!null x", "error: invalid value: string \"x\", expected null at line 1 column 1"},
      {"!<tag:example.com,2000:x> 5", "\"5\""},
      {"base: &b {x: 1}\n<<: *b\nc: *b", "(base: (x: 1), \"<<\": (x: 1), c: (x: 1))"},
      {"*nowhere", "error: unknown anchor at line 1 column 1"},
      {"a: 1\n---\nb: 2", "error: deserializing from YAML containing more than one document is "
                          "not supported"},
      {"[1, 2", "error: did not find expected ',' or ']' at line 2 column 1, while parsing a "
                "flow sequence at line 1 column 1"},
      {nested_sequences(128), ""},
      {nested_sequences(129), "error: recursion limit exceeded at line 1 column 129"},
      {std::string(200000, '['), "error: recursion limit exceeded at line 1 column 129"},
      // The replay that crosses the limit is a first-level alias replayed
      // inside a fourth-level one.
      {yaml_laughs(), "error: repetition limit exceeded at line 2 column 35"},
      {"&a [*a]", "error: recursion limit exceeded at line 1 column 1"},
      // Which error a document gives: the parser's, even after a bad value;
      // a bad value's before the nesting limit, a second document or an
      // alias. An anchor late in a document still replays.
      {"a: !!int x\nb: [1",
       "error: did not find expected ',' or ']' at line 3 column 1, while "
       "parsing a flow sequence at line 2 column 4"},
      {"- !!int x\n- " + std::string(200, '['),
       "error: invalid value: string \"x\", expected an integer at line 1 column 3"},
      {"- !!int x\n---\n- 1",
       "error: invalid value: string \"x\", expected an integer at line 1 column 3"},
      {"- !!int x\n- *a",
       "error: invalid value: string \"x\", expected an integer at line 1 column 3"},
      {"- *a\n- !!int x", "error: unknown anchor at line 1 column 3"},
      {"? [1]\n: x\nb: [",
       "error: did not find expected node content at line 4 column 1, while "
       "parsing a flow node at line 4 column 1"},
      {std::string(128, '[') + "!x []" + std::string(128, ']'),
       "error: invalid type: enum, expected a Orvel value at line 1 column 129"},
      {"- 1\n- &a {b: [2]}\n- *a", "(1, (b: (2,)), (b: (2,)))"},
  };
  for (const Case& c : cases) {
    std::string got = yaml_read(c.text);
    // An empty want asks only that no error be reported. The case with 128 nested sequences uses
    // it to avoid spelling out the printed brackets; empty input has its own want, "none".
    if (c.want.empty()) {
      EXPECT_EQ(got.find("error"), std::string::npos) << c.text.substr(0, 40);
    } else {
      EXPECT_EQ(got, c.want) << c.text.substr(0, 80);
    }
  }
}

// The reader's checks on the text itself, whole words of printable ASCII
// and single characters alike; a refused text gives the reader's error.
TEST(YamlReader, TextEncodings) {
  struct Case {
    std::string text;
    std::string want;
  };
  // Some literals are split after an escape because a hex escape takes in every hex digit that
  // follows: "\xBFa" would be one escape. Byte offsets count from zero, so the control character
  // after "key: abcdefgh" is at 13. Line and column count from one, in characters and without the
  // byte order mark: after the mark and two "é", the bracket in ": [" is at column 5. The UTF-16
  // case passes its length because it ends in a zero byte, at which a plain literal would be cut
  // short.
  const Case cases[] = {
      {"\xEF\xBB\xBF" "a: 1\n", "(a: 1)"},
      {"a: caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80",
       "(a: \"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80\")"},
      {"abcdefgh\xC3\xA9ijklmnop: b\tc\r\n", "(abcdefgh\xC3\xA9ijklmnop: \"b\\tc\")"},
      {"\xEF\xBB\xBF\xC3\xA9\xC3\xA9: [1, 2",
       "error: did not find expected ',' or ']' at line 2 column 1, while parsing a flow sequence "
       "at line 1 column 5"},
      // Line breaks past ASCII move the marks as "\n" does.
      {"a: x\xC2\x85y: 2\n", "(a: \"x\", y: 2)"},
      {"x: \xE2\x80\xA8y\n",
       "error: could not find expected ':' at line 3 column 1, while scanning a simple key at line "
       "2 column 1"},
      {std::string("\xFF\xFE" "a\x00", 4), "\"a\""},  // UTF-16, transcoded
      {"a: \x01\n", "error: control characters are not allowed at byte 3"},
      {"key: abcdefgh\x01ijklmnop\n", "error: control characters are not allowed at byte 13"},
      {"key: abcdefgh\x7Fijklmnop\n", "error: control characters are not allowed at byte 13"},
      {"a: \xC3\n", "error: invalid trailing UTF-8 octet at byte 4"},
      {"a: \xC3", "error: incomplete UTF-8 octet sequence at byte 3"},
      {"a: \xC0\x80", "error: invalid length of a UTF-8 sequence at byte 3"},
      {"a: \xED\xA0\x80", "error: invalid Unicode character at byte 3"},
      {"a: \xEF\xBF\xBE", "error: control characters are not allowed at byte 3"},
      {"a: \xFE", "error: invalid leading UTF-8 octet at byte 3"},
      {"a: \xF4\x90\x80\x80", "error: invalid Unicode character at byte 3"},
  };
  // The whole input is shown on failure, as these texts are short.
  for (const Case& c : cases) EXPECT_EQ(yaml_read(c.text), c.want) << c.text;
}

// An alias is a separate copy of its anchored node, equal to it.
TEST(YamlReader, AliasesCopyTheirNode) {
  Value v = *read_yaml(yaml_bytes("a: &x {k: [1, 2]}\nb: *x\nc: *x"));
  const auto& map = v.as_dict()->map;
  EXPECT_TRUE(value_equal(map.entries()[0].value, map.entries()[1].value));
  // Equal contents do not prove a copy, so the addresses of the dictionaries are compared as well:
  // first anchor against alias, then one alias against the other.
  EXPECT_NE(map.entries()[0].value.as_dict().get(), map.entries()[1].value.as_dict().get());
  EXPECT_NE(map.entries()[1].value.as_dict().get(), map.entries()[2].value.as_dict().get());
}

// Thousands of events, well past the first few chunks of the event list:
// each item reads in its place, and an alias at the end finds its anchor
// at the start.
TEST(YamlReader, LongDocumentsKeepEveryEventInOrder) {
  // The anchored item takes index 0, so that the loop can give each later item its own index as
  // value. A lost, doubled or swapped event then shows up as a number in the wrong place.
  std::string doc = "- &first {k: [0, 1]}\n";
  for (int i = 1; i < 5000; ++i) doc += "- " + std::to_string(i) + "\n";
  doc += "- *first\n";
  Value v = *read_yaml(yaml_bytes(doc));
  const EcoVec<Value>& items = v.as_array();
  // Item 0, the numbers 1 to 4999 and the closing alias make 5001. The check is fatal because the
  // indexing below relies on it, and the one in the loop is fatal so that a single shift does not
  // report thousands of failures.
  ASSERT_EQ(items.size(), 5001u);
  for (size_t i = 1; i < 5000; ++i) ASSERT_EQ(repr_string(items[i]), std::to_string(i)) << i;
  EXPECT_EQ(repr_string(items[5000]), "(k: (0, 1))");
  EXPECT_TRUE(value_equal(items[0], items[5000]));
}

// A document of many small mappings and sequences (their records and
// buffers made a few dozen together) reads whole, and one of them kept
// after the rest of the document is gone keeps its entries.
TEST(YamlReader, SmallContainersOutliveTheRestOfTheirDocument) {
  const std::string json = testing::small_containers_json(120);
  // The JSON reader supplies the expected value, and yaml_bytes serves here merely as a view of
  // bytes.
  Value want = *read_json(yaml_bytes(json));
  // Declared outside the inner block so that it outlives read. When the block ends the rest of the
  // document is released, and the final comparison has to find the entries of the kept item
  // intact. want stays alive throughout as the reference.
  Value kept;
  {
    Value read = *read_yaml(yaml_bytes(*encode_yaml(want)));
    EXPECT_EQ(repr_string(read), repr_string(want));
    kept = read.as_array()[59];
  }
  EXPECT_EQ(repr_string(kept), repr_string(want.as_array()[59]));
}

TEST(Yaml, PlacesErrorsInTheFile) {
  testing::Loader l;
  l.world.add("/bad.yaml", "a: 1\nb: !custom 2\n");
  l.world.add("/two.yaml", "a\n---\nb\n");
  l.world.add("/uni.yaml", "é: [1, 2\n");
  EXPECT_EQ(l.run(yaml_function(), {{nullptr, Value::str("bad.yaml")}}),
            "error: failed to parse YAML (invalid type: enum, expected a Orvel value at line 2 "
            "column 4) @/bad.yaml:8..8");
  EXPECT_EQ(l.run(yaml_function(), {{nullptr, Value::str("two.yaml")}}),
            "error: failed to parse YAML (deserializing from YAML containing more than one "
            "document is not supported) @/two.yaml:0..8");
  // Offsets are bytes although the parser counts characters.
  std::string uni = l.run(yaml_function(), {{nullptr, Value::str("uni.yaml")}});
  // Only the part from the last "@" is compared. The text is 9 characters but 10 bytes long, "é"
  // taking two, and the error lies at its end, so an offset left in characters would give 9.
  EXPECT_EQ(uni.substr(uni.rfind('@')), "@/uni.yaml:10..10") << uni;
}

TEST(YamlEncode, BlockStyleAndQuoting) {
  OrderedMap<Value> map;
  map.insert(Str("name"), Value::str(Str("Salt")));
  map.insert(Str("n"), Value::integer(-3));
  map.insert(Str("x"), Value::float_(2.0));
  map.insert(Str("nan"), Value::float_(std::nan("")));
  map.insert(Str("inf"), Value::float_(-INFINITY));
  // Strings are quoted when they would read back as something else: "true" as a boolean, "0x1F" as
  // an integer, and the empty string as none. "010" and "Yes" stay plain because the reader takes
  // them for strings anyway.
  map.insert(Str("looks"), make_array({Value::str(Str("010")), Value::str(Str("true")),
                                       Value::str(Str("0x1F")), Value::str(Str("")),
                                       Value::str(Str("Yes"))}));
  map.insert(Str("none"), Value::none());
  map.insert(Str("empty"), make_array({}));
  // Entries come out in insertion order, and a sequence under a key starts at the key's own
  // indentation. 2.0 keeps its fraction so that it reads back as a float.
  EXPECT_EQ(*encode_yaml(make_dict(std::move(map))),
            "name: Salt\nn: -3\nx: 2.0\nnan: .nan\ninf: -.inf\nlooks:\n- 010\n- \"true\"\n"
            "- \"0x1F\"\n- \"\"\n- Yes\nnone: null\nempty: []\n");
  // NaN is unequal to itself, so the trip is checked with isnan and not by comparing values.
  Value nan = *read_yaml(yaml_bytes(*encode_yaml(Value::float_(std::nan("")))));
  EXPECT_TRUE(std::isnan(nan.as_float()));
  testing::Loader l;
  EXPECT_EQ(l.run(yaml_encode_function(), {{nullptr, Value::integer(5)}}), "\"5\\n\"");
}

// Draws a value from the generator, calling itself for the contents of arrays and dictionaries.
// The texts are picked to be awkward in YAML: they look like other types, start comments or
// sequences, contain line breaks or quotes, or begin with a space.
Value yaml_random_value(std::mt19937& rng, int depth) {
  static const char* const kTexts[] = {"", "a b", "010", "null", "- x", "a: b", "#c", "é",
                                        "1.5", "line\nbreak", " lead", "[x]", "'q'", "\"d\""};
  // Cases 5 and 6 are the containers. Past depth 3 only the five scalar cases can be drawn, which
  // ends the recursion with at most four containers inside one another.
  switch (rng() % (depth > 3 ? 5 : 7)) {
    case 0:
      return Value::none();
    case 1:
      return Value::boolean(rng() % 2);
    case 2:
      // The multiplication binds tighter than the shift, so the sign is applied first. A 32-bit
      // number shifted by at most 31 places stays below 2^63 and cannot overflow.
      return Value::integer(static_cast<int64_t>(rng()) * (rng() % 2 ? 1 : -1) << (rng() % 32));
    case 3:
      // The exponent runs from -40 to 39, giving both fractions and large whole numbers. A 32-bit
      // integer scaled by a power of two is exact in a double, and neither infinity nor NaN can
      // arise.
      return Value::float_(std::ldexp(static_cast<double>(rng()), static_cast<int>(rng() % 80) - 40));
    case 4:
      return Value::str(Str(kTexts[rng() % std::size(kTexts)]));
    case 5: {
      std::vector<Value> items;
      // Zero to three items, so empty arrays are generated too.
      for (size_t i = rng() % 4; i > 0; --i) items.push_back(yaml_random_value(rng, depth + 1));
      return make_array(std::move(items));
    }
    default: {
      OrderedMap<Value> map;
      // Keys come from the same awkward texts, which tests quoting in key position, and one key
      // may be drawn twice.
      for (size_t i = rng() % 4; i > 0; --i)
        map.insert(Str(kTexts[rng() % std::size(kTexts)]), yaml_random_value(rng, depth + 1));
      return make_dict(std::move(map));
    }
  }
}

TEST(YamlEncode, RoundTripsGeneratedValues) {
  // A fixed seed gives the same stream of numbers on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    Value v = yaml_random_value(rng, 0);
    auto text = encode_yaml(v);
    // Both results are checked with fatal assertions before they are dereferenced. A failed read
    // prints the encoded text, which is what is needed to tell a writer error from a reader error.
    ASSERT_TRUE(text.ok());
    auto back = read_yaml(yaml_bytes(*text));
    ASSERT_TRUE(back.ok()) << *text << back.error().detail;
    EXPECT_TRUE(value_equal(*back, v)) << *text;
  }
}

}  // namespace
}  // namespace orvel::library
