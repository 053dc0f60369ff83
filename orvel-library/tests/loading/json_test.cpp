/*
 * Checks JSON reading at two levels. The first tests hand text straight to read_json and compare
 * the value's repr, or the error's detail with its line and column: numbers at the edges of the
 * integer range, repeated keys, nesting limits, datetime objects and a directory of sample files.
 * The later ones run the json function through the loader fixture, whose world holds files in
 * memory, and check where an error is placed: at a byte range in the file, or at the argument when
 * the data came as bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "loading_fixture.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/loading/json_reader.h"
#include "orvel-library/loading/loaders.h"
#include "support/test_paths.h"

namespace orvel::library {
namespace {

using testing::bytes_of;

// Folds both outcomes into one string, the value's repr or the error's detail, so that a single
// table can compare either.
std::string json_parsed(std::string_view text) {
  auto r = read_json({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  if (r) return repr_string(*r);
  return "error: " + r.error().detail;
}

TEST(JsonReader, ValuesAndNumbers) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"[]", "()"},
      {" {\"a\": [1, 2.5, true, false, null], \"b\": \"x\"} \r\n\t",
       "(a: (1, 2.5, true, false, none), b: \"x\")"},
      {"9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"1.0", "1.0"},
      {"1e2", "100.0"},
      {"1E-400", "0.0"},
      {"\"a\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"",
       "\"a\\\"\\\\/\\u{8}\\u{c}\\n\\r\\té😀\""},
      // A repeated key keeps its first place and takes the last value.
      {"{\"a\": 1, \"b\": 2, \"a\": 3}", "(a: 3, b: 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_parsed(c.text), c.want) << c.text;

  auto number = [](std::string_view text) {
    return *read_json({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  };
  // Integers that do not fit 64 signed bits become floats. This one is 2^64 - 1, whose nearest
  // double is 2^64, hence the expected value ending in 616 rather than 615.
  Value big = number("18446744073709551615");
  ASSERT_TRUE(big.is(ValueKind::Float));
  EXPECT_EQ(big.as_float(), 18446744073709551616.0);
  // One past the largest and one below the smallest 64-bit integer; the table above has the last
  // values on either side that still read as integers.
  EXPECT_TRUE(number("9223372036854775808").is(ValueKind::Float));
  EXPECT_TRUE(number("-9223372036854775809").is(ValueKind::Float));
  EXPECT_EQ(number("-9223372036854775809").as_float(), -9223372036854775808.0);
  EXPECT_EQ(number("123456789012345678901234567890").as_float(), 1.2345678901234568e29);
  // An integer cannot hold the sign of minus zero, so `-0` reads as a float while a plain `0`
  // stays an integer.
  Value minus_zero = number("-0");
  ASSERT_TRUE(minus_zero.is(ValueKind::Float));
  EXPECT_TRUE(std::signbit(minus_zero.as_float()));
  EXPECT_TRUE(number("0").is(ValueKind::Int));
}

// The result is dereferenced unchecked, so pass only text that is expected to parse.
Value json_value(std::string_view text) {
  return *read_json({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Objects of up to sixteen entries and of more, nested in each other and in
// arrays, against the plain rule: document order, and a repeated key keeps
// its first place and takes the last value.
TEST(JsonReader, NestedObjectsAndArraysKeepOrderAndTheLastRepeat) {
  // An object of `keys` entries k0, k1, ... whose values are their numbers,
  // then `repeats` (a key number each) given the values 100, 101, ...
  auto object = [](int keys, const std::vector<int>& repeats, std::string& text) {
    // The text is appended rather than returned, so that callers can write the object into the
    // middle of a larger text. The expected value is built alongside it through OrderedMap.
    text += "{";
    OrderedMap<Value> want;
    for (int k = 0; k < keys; ++k) {
      text += (k ? ", \"k" : "\"k") + std::to_string(k) + "\": " + std::to_string(k);
      want.insert(Str("k" + std::to_string(k)), Value::integer(k));
    }
    // Each repeat begins with a comma, so `keys` must be at least 1. With keys 2 and repeats {1,
    // 0, 1} the text is k0: 0, k1: 1, k1: 100, k0: 101, k1: 102, and the expected dictionary is
    // (k0: 101, k1: 102).
    for (size_t r = 0; r < repeats.size(); ++r) {
      text += ", \"k" + std::to_string(repeats[r]) + "\": " + std::to_string(100 + r);
      want.insert(Str("k" + std::to_string(repeats[r])),
                  Value::integer(static_cast<int64_t>(100 + r)));
    }
    text += "}";
    return make_dict(std::move(want));
  };
  struct Case {
    int keys;
    std::vector<int> repeats;
  };
  // The counts sit on both sides of sixteen. {16, {0, 15}} writes eighteen entries but has sixteen
  // distinct keys, while {17, {}} exceeds sixteen with distinct keys alone.
  const Case cases[] = {
      {1, {0}}, {15, {}}, {16, {}}, {16, {0, 15}}, {17, {}}, {17, {16, 0}}, {40, {3, 39, 3}},
      {2, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    // Alone; inside an array beside another array and object; as the value
    // of a key that the outer object repeats around it.
    std::string alone;
    Value want_alone = object(c.keys, c.repeats, alone);
    EXPECT_EQ(json_parsed(alone), repr_string(want_alone)) << alone;

    std::string in_array = "[";
    // These steps must stay in this order, as each one appends the next part of the array's text.
    // `second` is the same text as the middle element but read on its own, so an element must come
    // out the same nested as alone.
    Value first = object(c.keys, c.repeats, in_array);
    in_array += ", [1, {\"k0\": [2, 3]}], ";
    Value second = json_value("[1, {\"k0\": [2, 3]}]");
    Value third = object(2, {}, in_array);
    in_array += "]";
    EXPECT_EQ(json_parsed(in_array), repr_string(make_array({first, second, third})))
        << in_array;

    std::string outer = "{\"k0\": 1, \"k1\": ";
    Value inner = object(c.keys, c.repeats, outer);
    outer += ", \"k0\": [";
    Value repeated = object(c.keys, c.repeats, outer);
    outer += "]}";
    OrderedMap<Value> want_outer;
    // k0 comes first here although its final value is written last in the text: the repeat
    // replaces the 1 but keeps the place ahead of k1.
    want_outer.insert(Str("k0"), make_array({repeated}));
    want_outer.insert(Str("k1"), inner);
    EXPECT_EQ(json_parsed(outer), repr_string(make_dict(std::move(want_outer)))) << outer;
  }
}

TEST(JsonReader, FailuresNameWhatAndWhere) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"ab", "EOF while parsing a string at line 1 column 3"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"\n\n  x", "expected value at line 3 column 3"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e3", "invalid number at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"\"\\udc00\"", "invalid unicode code point at line 1 column 7"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"\"\\ud800x\"", "lone leading surrogate in hex escape at line 1 column 8"},
      {"\"\\u12x4\"", "unexpected end of hex escape at line 1 column 6"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"\r1,", "trailing characters at line 1 column 3"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(json_parsed(c.text), "error: " + std::string(c.want)) << c.text;
}

TEST(JsonReader, NestsUpTo127Levels) {
  auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  Value v = json_value(nested(127));
  // `v` starts as the outermost array, so 126 steps lead to the innermost of the 127, which is
  // empty.
  for (int depth = 1; depth < 127; ++depth) v = v.as_array()[0];
  EXPECT_TRUE(v.as_array().empty());
  // The 128th bracket is the one refused, so the column equals the level.
  EXPECT_EQ(json_parsed(nested(128)), "error: recursion limit exceeded at line 1 column 128");
  // The second brace already fails as a key, so the depth limit is not reached.
  EXPECT_EQ(json_parsed(std::string(100000, '{')),
            "error: key must be a string at line 1 column 2");
  // Reading stops at the limit however much text follows, which keeps such input from using up the
  // call stack.
  EXPECT_EQ(json_parsed(std::string(100000, '[')),
            "error: recursion limit exceeded at line 1 column 128");
}

// A part read at its depth inside a larger text shares the whole's budget.
TEST(JsonReader, APartReadAtItsDepthSharesTheBudget) {
  auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
  auto read_at = [](const std::string& text, int depth) {
    return read_json({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, depth);
  };
  // 124 levels inside 3 make 127, the most allowed. With 125 the last bracket is level 128 of the
  // whole, yet the error's column counts from the start of the part.
  EXPECT_TRUE(read_at(nested(124), 3).ok());
  EXPECT_EQ(read_at(nested(125), 3).error().detail,
            "recursion limit exceeded at line 1 column 125");
  // Deeper than the budget: no container reads, a scalar still does.
  EXPECT_FALSE(read_at("[]", 200).ok());
  EXPECT_TRUE(read_at("1", 200).ok());
}

TEST(JsonReader, OneEntryDatetimeObjects) {
  auto under_key = [](const char* value) {
    return json_value("{\"$__toml_private_datetime\": " + std::string(value) + "}");
  };
  struct Case {
    const char* value;
    Datetime want;
  };
  // A trailing Z is accepted and dropped: the second and third texts give the same datetime.
  const Case read_as_datetimes[] = {
      {"\"2024-05-01\"", Datetime::make_date(2024, 5, 1)},
      {"\"2024-05-01T10:00:00Z\"", Datetime::make_datetime(2024, 5, 1, 10, 0, 0)},
      {"\"2024-05-01T10:00:00\"", Datetime::make_datetime(2024, 5, 1, 10, 0, 0)},
      {"\"23:59:59\"", Datetime::make_time(23, 59, 59)},
  };
  for (const Case& c : read_as_datetimes) {
    Value v = under_key(c.value);
    ASSERT_TRUE(v.is(ValueKind::Datetime)) << c.value;
    EXPECT_TRUE(datetime_equal(v.as_datetime(), c.want)) << c.value;
  }
  // Values that miss the accepted form or name an impossible date or time do not fail the read;
  // the object stays an ordinary dictionary. Here these are a fraction, 30 February, a number,
  // hour 25, a lower-case t, a space for the T, an offset, a one-digit month and second 60.
  for (const char* kept : {"\"2024-05-01T10:00:00.5Z\"", "\"2024-02-30\"", "5", "\"25:00:00\"",
                           "\"2024-05-01t10:00:00\"", "\"2024-05-01 10:00:00\"",
                           "\"2024-05-01T10:00:00+01:00\"", "\"2024-5-01\"", "\"23:59:60\""})
    EXPECT_TRUE(under_key(kept).is(ValueKind::Dict)) << kept;
  // A second entry is enough to keep the object a dictionary, even though the date itself is
  // valid.
  EXPECT_TRUE(
      json_value("{\"$__toml_private_datetime\": \"2024-05-01\", \"b\": 1}").is(ValueKind::Dict));
  // The conversion also applies to an object nested in an array; 29 February exists in 2024.
  EXPECT_TRUE(json_value("[{\"$__toml_private_datetime\": \"2024-02-29\"}]")
                  .as_array()[0]
                  .is(ValueKind::Datetime));
}

// The public JSON test suite, copied beside lw-json's tests.
TEST(JsonReader, TestSuite) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(support::test_dir()) / ".." / ".." / "lw-json" / "tests" / "fixtures" /
                 "json-test-suite" / "test_parsing";
  // A missing directory ends the test here with its path, before directory_iterator would throw.
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  size_t seen = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    // Binary mode keeps the bytes as they are on platforms that translate line ends in text mode.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string data = ss.str();
    auto r = read_json({reinterpret_cast<const uint8_t*>(data.data()), data.size()});
    // Names starting with y must parse and those with n must be refused. Other files may go either
    // way, but reading them still has to return.
    if (name[0] == 'y') {
      EXPECT_TRUE(r.ok()) << name << ": " << r.error().detail;
    } else if (name[0] == 'n') {
      EXPECT_FALSE(r.ok()) << name;
    }
    ++seen;
  }
  // Without this count, an empty or partly copied directory would pass with little or nothing
  // checked.
  EXPECT_GT(seen, 300u);
}

TEST(Json, PlacesErrorsInTheFileOrAtTheArgument) {
  testing::Loader l;
  l.world.add("/two.json", "[]");
  l.world.add("/bom.json", "\xEF\xBB\xBF{}");
  l.world.add("/empty.json", "");
  l.world.add("/bad.json", "{\n  \"a\": [1,]\n}");
  const FunctionRecord& json = json_function();
  EXPECT_EQ(l.run(json, {{nullptr, Value::str("two.json")}}), "()");
  // The message after the bar is the hint. For a file the place is an empty range at its start,
  // while the same bytes given directly below carry `at 1:1` in the message and point at the
  // argument.
  EXPECT_EQ(l.run(json, {{nullptr, Value::str("bom.json")}}),
            "error: failed to parse JSON (unexpected Byte Order Mark) @/bom.json:0..0 | JSON "
            "requires UTF-8 without a BOM");
  EXPECT_EQ(l.run(json, {{nullptr, Value::bytes(bytes_of("\xEF\xBB\xBF{}"))}}),
            "error: failed to parse JSON (unexpected Byte Order Mark at 1:1) @arg0 | JSON "
            "requires UTF-8 without a BOM");
  EXPECT_EQ(l.run(json, {{nullptr, Value::str("empty.json")}}),
            "error: failed to parse JSON (EOF while parsing a value at line 1 column 0) "
            "@/empty.json:0..0");
  EXPECT_EQ(l.run(json, {{nullptr, Value::str("bad.json")}}),
            "error: failed to parse JSON (trailing comma at line 2 column 11) @/bad.json:12..12");
  // Bytes have no file to point into, so the position is added to the message after the reader's
  // own wording.
  EXPECT_EQ(l.run(json, {{nullptr, Value::bytes(bytes_of("[1,]"))}}),
            "error: failed to parse JSON (trailing comma at line 1 column 4 at 1:4) @arg0");
}

// Two files of equal bytes share one parse, yet each failure still points
// into its own file.
TEST(Json, EqualBytesShareOneParse) {
  testing::Loader l;
  l.world.add("/a.json", "{\"units\": [1, 2]}");
  l.world.add("/b.json", "{\"units\": [1, 2]}");
  l.world.add("/bad-a.json", "{\n  \"a\": [1,]\n}");
  l.world.add("/bad-b.json", "{\n  \"a\": [1,]\n}");
  const FunctionRecord& json = json_function();
  auto a = l.call(json, {{nullptr, Value::str("a.json")}});
  auto b = l.call(json, {{nullptr, Value::str("b.json")}});
  ASSERT_TRUE(a && b);
  // Comparing the pointers shows that both calls hold the same dictionary; equal contents would
  // not prove a shared parse.
  EXPECT_EQ(a->as_dict().get(), b->as_dict().get());
  EXPECT_EQ(l.run(json, {{nullptr, Value::str("bad-a.json")}}),
            "error: failed to parse JSON (trailing comma at line 2 column 11) @/bad-a.json:12..12");
  // The bytes equal those of bad-a.json, so a place stored together with a shared failure would
  // name the wrong file here.
  EXPECT_EQ(l.run(json, {{nullptr, Value::str("bad-b.json")}}),
            "error: failed to parse JSON (trailing comma at line 2 column 11) @/bad-b.json:12..12");
  EXPECT_EQ(l.run(json, {{nullptr, Value::bytes(testing::bytes_of("{\n  \"a\": [1,]\n}"))}}),
            "error: failed to parse JSON (trailing comma at line 2 column 11 at 2:11) @arg0");
}

// Text handed over with its value is not read again: the loader takes the
// value it carries.
TEST(Json, TextWithItsValueIsTakenAsCarried) {
  testing::Loader l;
  // The carried value deliberately differs from what the text says: reading the text would give
  // (1, 2).
  Rc<ByteSource> text = make_rc<JsonText>("[1, 2]", Value::str("carried"));
  EXPECT_EQ(l.run(json_function(), {{nullptr, Value::bytes(text)}}), "\"carried\"");
}

TEST(Json, SourceArgument) {
  testing::Loader l;
  const FunctionRecord& json = json_function();
  // A missing argument has no place of its own, so the error points at the whole call, whose span
  // the fixture supplies.
  std::string call_span = std::to_string(l.args({}).span);
  EXPECT_EQ(l.run(json, {}), "error: missing argument: source @" + call_span);
  // Checks that `positional` begins right after this prefix by comparing its index with the
  // prefix's length; the wording of the prefix itself is not compared.
  EXPECT_EQ(l.run(json, {{"source", Value::str("a.json")}}).find("positional"),
            std::string("error: the argument `source` is ").size());
  EXPECT_EQ(l.run(json, {{nullptr, Value::integer(5)}}),
            "error: expected path, string, or bytes, found integer @arg0");
  // This test adds no a.json, so the extra argument has to be reported ahead of a failed file
  // lookup.
  EXPECT_EQ(l.run(json, {{nullptr, Value::str("a.json")}, {nullptr, Value::str("b.json")}}),
            "error: unexpected argument @arg1");
  EXPECT_EQ(l.run(json, {{nullptr, Value::str("missing.json")}}),
            "error: file not found (searched at /missing.json) @arg0");
  EXPECT_EQ(l.run(json, {{nullptr, Value::str("https://example.com/x.json")}}).substr(0, 6),
            "error:");
  EXPECT_NE(l.run(json, {{nullptr, Value::str("https://example.com/x.json")}})
                .find(" | network access is not supported"),
            std::string::npos);
  EXPECT_EQ(l.run(json, {{nullptr, Value::str("../x.json")}}).find("would escape the project root"),
            std::string("error: path `\"../x.json\"` ").size());
  // Bytes load even from code without a file; paths do not.
  CallContext context;
  // A detached span belongs to no file, so there is nothing for a relative path to start from.
  Args detached(kDetachedSpan, {});
  detached.push_positional(Value::str("a.json"));
  auto r = call_func(Value::func_native(&json), l.engine, context, detached);
  EXPECT_EQ(r.error()[0].message.view(), "cannot access file system from here");
  Args given(kDetachedSpan, {});
  given.push_positional(Value::bytes(bytes_of("1")));
  EXPECT_EQ(repr_string(*call_func(Value::func_native(&json), l.engine, context, given)), "1");
}

}  // namespace
}  // namespace orvel::library
