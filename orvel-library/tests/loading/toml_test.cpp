/*
 * Tests the TOML reader and encoder, both directly and through the functions a document calls.
 * Reader tests pass text through toml_read, which turns a value or an error with its byte range
 * into one line to compare; they cover values, key order, floats out of range, error places and
 * the nesting limit. Encoder tests compare exact text in the pretty and compact layouts, and a
 * generator with a fixed seed then sends random dictionaries through encode_toml and read_toml and
 * expects equal values back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "loading_fixture.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/loaders.h"
#include "orvel-library/loading/toml_format.h"
#include "orvel-library/loading/toml_nesting.h"

namespace orvel::library {
namespace {

// Gives the value's representation on one line, or "error: " with the parser's detail and "
// @start..end". A position of another kind adds nothing, so a case that wants " @" also checks
// that the error has a byte range.
std::string toml_read(std::string_view text) {
  auto r = read_toml(text);
  if (r) return testing::one_line(repr_string(*r));
  std::string where;
  if (r.error().pos.kind == LoadErrorPosition::Kind::Range)
    where = " @" + std::to_string(r.error().pos.start) + ".." + std::to_string(r.error().pos.end);
  return "error: " + r.error().detail + where;
}

// An empty want means the text must fail with some message and a range, without fixing the
// wording. A datetime with a fraction or an offset other than Z stays a dictionary holding its
// text, while a plain one, or one ending in Z, becomes a datetime with the Z dropped.
TEST(TomlReader, ValuesDatetimesAndOrder) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"", "(:)"},
      {"s = \"x\"\ni = -3\nf = 1.5\nb = true\ninf = -inf\na = [1, [2]]",
       "(s: \"x\", i: -3, f: 1.5, b: true, inf: -float.inf, a: (1, (2,)))"},
      {"d = 1979-05-27", "(d: datetime(year: 1979, month: 5, day: 27))"},
      {"d = 1979-05-27T07:32:00Z",
       "(d: datetime(year: 1979, month: 5, day: 27, hour: 7, minute: 32, second: 0))"},
      {"d = 1979-05-27T07:32:00",
       "(d: datetime(year: 1979, month: 5, day: 27, hour: 7, minute: 32, second: 0))"},
      {"t = 07:32:00", "(t: datetime(hour: 7, minute: 32, second: 0))"},
      {"d = 1979-05-27T07:32:00.5Z", "(d: (\"$__toml_private_datetime\": \"1979-05-27T07:32:00.5Z\"))"},
      {"d = 1979-05-27T07:32:00-07:00",
       "(d: (\"$__toml_private_datetime\": \"1979-05-27T07:32:00-07:00\"))"},
      {"t = 07:32:00.250", "(t: (\"$__toml_private_datetime\": \"07:32:00.25\"))"},
      // Only a nested table with the private key becomes a datetime.
      {"\"$__toml_private_datetime\" = \"1979-05-27\"",
       "(\"$__toml_private_datetime\": \"1979-05-27\")"},
      {"[x]\n\"$__toml_private_datetime\" = \"1979-05-27\"",
       "(x: datetime(year: 1979, month: 5, day: 27))"},
      // Document order, although toml++ sorts its tables.
      {"b = 1\na = 2\nc = 3", "(b: 1, a: 2, c: 3)"},
      {"z = 1\n[y]\nq = 1\np = 2\n[[x]]\nk = 1\n[[x]]\nk = 2\n[w.v]\nu = {t = 1, s = 2}",
       "(z: 1, y: (q: 1, p: 2), x: ((k: 1), (k: 2)), w: (v: (u: (t: 1, s: 2))))"},
      {"a = 9223372036854775807", "(a: 9223372036854775807)"},
      // Floats: exponents, underscores and the smallest subnormal read
      // exactly; past the doubles' range is an error, and one below the
      // smallest subnormal reads as zero, as a double's rounding gives.
      {"a = 6.02e+23\nb = -1_000.5\nc = 4.9e-324\nd = 1.7976931348623157e308",
       "(a: 6.02e23, b: -1000.5, c: 5e-324, d: 1.7976931348623157e308)"},
      {"a = 1e400", ""},
      {"a = 1e-400", "(a: 0.0)"},
      {"a = 9223372036854775808", ""},
      {"a = 1\nb = = 2", ""},
      {"é = 1\nb = [", ""},
  };
  for (const Case& c : cases) {
    std::string got = toml_read(c.text);
    if (*c.want) {
      EXPECT_EQ(got, c.want) << c.text;
    } else {
      EXPECT_EQ(got.substr(0, 7), "error: ") << c.text;
      // The message alone is not enough: it must also carry a range, which is what lets a
      // diagnostic point into the file.
      EXPECT_NE(got.find(" @"), std::string::npos) << got;
    }
  }
  // Keys written in reverse, in tables around the size where ordering
  // them changes method, at the root and inline.
  for (int n : {15, 16, 17, 30}) {
    std::string inline_keys, root_keys, want_inline, want_root;
    for (int i = n - 1; i >= 0; --i) {
      // The number is padded to two digits, so 3 gives "k03" and sorting by text equals sorting by
      // number. Written from the highest down, the keys are in exactly the reverse of sorted
      // order, and a reader that left them sorted would fail. The padding needs numbers below 100.
      std::string key = "k" + std::string(2 - std::to_string(i).size(), '0') + std::to_string(i);
      std::string entry = key + " = " + std::to_string(i);
      inline_keys += (i == n - 1 ? "" : ", ") + entry;
      root_keys += entry + "\n";
      want_inline += (i == n - 1 ? "" : ", ") + key + ": " + std::to_string(i);
    }
    // The root holds the n keys and then t, so it has one entry more than the inline table: n = 16
    // tests 17 entries at the root and 16 inline.
    want_root = want_inline + ", t: (" + want_inline + ")";
    EXPECT_EQ(toml_read(root_keys + "t = {" + inline_keys + "}"), "(" + want_root + ")") << n;
  }
}

// Runs the whole function, so the reader's byte range has to arrive as a span in the data file. In
// bad.toml the second equals sign of line two is byte 10, hence 10..10.
TEST(Toml, ErrorsPointAtTheParsersSpan) {
  testing::Loader l;
  l.world.add("/bad.toml", "a = 1\nb = = 2\n");
  l.world.add("/big.toml", "n = 9223372036854775808\n");
  // The byte E9 followed by a quote is not valid UTF-8. Five bytes precede it, so the message says
  // 1:6, and the error points at the path argument since the file has no text to point into.
  l.world.add("/latin.toml", "a = \"\xE9\"");
  std::string bad = l.run(toml_function(), {{nullptr, Value::str("bad.toml")}});
  EXPECT_EQ(bad.substr(0, 29), "error: failed to parse TOML (") << bad;
  EXPECT_EQ(bad.substr(bad.rfind('@')), "@/bad.toml:10..10") << bad;
  std::string big = l.run(toml_function(), {{nullptr, Value::str("big.toml")}});
  EXPECT_EQ(big.substr(0, 29), "error: failed to parse TOML (") << big;
  EXPECT_EQ(l.run(toml_function(), {{nullptr, Value::str("latin.toml")}}),
            "error: failed to convert to string (file is not valid UTF-8 in latin.toml:1:6) @arg0");
}

// Floats past the doubles' range, either way, wherever they stand: below
// the smallest subnormal they read as zero with their sign, past the
// largest double they fail with the parser's message, and the text's other
// values and errors stay as they are around them.
TEST(TomlReader, FloatsPastTheDoublesRange) {
  // The smallest subnormal is about 4.94e-324, so 2.5e-324, just over half of it, rounds up to
  // 5e-324 while 2.4e-324 rounds to zero. Error offsets count the text as written even after a
  // value that underflowed: in the three-line case the lines before c take 23 bytes and "c =
  // 1e400" nine more, giving 32.
  const std::pair<const char*, const char*> cases[] = {
      {"a = -1e-400", "(a: -0.0)"},
      {"f = 1_0.5e-4_00", "(f: 0.0)"},
      {"x = [1e-400, 2.5e-324, 2.4e-324, -0.0e-999]", "(x: (0.0, 5e-324, 0.0, -0.0))"},
      {"a = {b = 1e-999, c = [1e-999]}", "(a: (b: 0.0, c: (0.0,)))"},
      {"f = 1.7976931348623159e308",
       "error: Error while parsing floating-point: '1.7976931348623159e308' could not be "
       "interpreted as a value @26..26"},
      {"a = 1e-400\nb = -1e-400\nc = 1e400\n",
       "error: Error while parsing floating-point: '1e400' could not be interpreted as a value "
       "@32..32"},
      {"a = 1e-400\nb = = 2",
       "error: Error while parsing value: could not determine value type @15..15"},
      {"a = 1e-400x",
       "error: Error while parsing floating-point: expected decimal digit, saw 'x' @10..10"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(toml_read(text), want) << text;
}

// The parser's message and its span in bytes, wherever the text's code
// points come from: after a byte order mark, after characters of two to
// four bytes, past long lines, at the end of the text, after CR LF, and at
// bytes that are not UTF-8.
TEST(TomlReader, ErrorsKeepTheirMessageAndPlace) {
  // Two filler bytes are reserved per character and replaced in place by a two-byte one, so the
  // length stays the same and 5 + 2 * i keeps hitting the next pair. The question mark is byte 151
  // but only the 82nd character, which tells a byte offset from a character count.
  std::string wide = "s = \"" + std::string(70 * 2, 'x') + "\"\nx = ?";
  for (size_t i = 0; i < 70; ++i) wide.replace(5 + 2 * i, 2, "\xC3\xA9");
  // The offsets are bytes of the whole input. A byte order mark counts as three, so the error at
  // 10 in "a = 1\nb = = 2" moves to 13. For invalid UTF-8 the place is the last good character
  // before the bad bytes: in the first such case FF is byte 5 and the error names 4, the opening
  // quote.
  const std::pair<std::string, const char*> cases[] = {
      {"\xEF\xBB\xBF"
       "a = 1\nb = = 2",
       "error: Error while parsing value: could not determine value type @13..13"},
      {"k = \"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"\nb = [1, 2",
       "error: Error while parsing array: encountered end-of-file @25..25"},
      {wide, "error: Error while parsing value: could not determine value type @151..151"},
      {"a = 1\r\nb = \r\nc = 2",
       "error: Error while parsing key-value pair: expected value, saw '\\r' @11..11"},
      {"a = ", "error: Error while parsing key-value pair: encountered end-of-file @4..4"},
      {"a = 1\nb = \"\xC3\xBC\" x",
       "error: Error while parsing key-value pair: expected a comment or whitespace, saw 'x' "
       "@15..15"},
      {"a = \"\xFF\"", "error: Encountered invalid utf-8 sequence @4..4"},
      {"a = 1\nb = \"\xE2\x82\"", "error: Encountered invalid utf-8 sequence @10..10"},
      {"a = \"\xF0\x9F\x98",
       "error: Encountered EOF during incomplete utf-8 code point sequence @4..4"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(toml_read(text), want) << text;
}

// Reserves the full size first, since some callers ask for a million copies.
std::string repeated(std::string_view piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// `before` i `after` for i below n: distinct keys side by side.
std::string toml_numbered(std::string_view before, std::string_view after, size_t n) {
  std::string out;
  // With "a" and ".b = 1, " this gives "a0.b = 1, a1.b = 1, " and so on, keys that are shallow but
  // many.
  for (size_t i = 0; i < n; ++i) out.append(before).append(std::to_string(i)).append(after);
  return out;
}

// Keys, headers and brackets nested beyond the limit fail where they pass
// it, before the parser could overflow the stack; dots and brackets in
// strings, comments and values, and siblings side by side, count nothing.
TEST(TomlReader, NestingIsBoundedWithoutCountingSiblings) {
  const size_t kMillion = 1000000;
  // A dotted key of exactly kTomlNestingLimit names, the deepest that still reads; one more ".a"
  // must fail. The offsets below are written for a limit of 1000: the key is then 1999 bytes long,
  // and the dot that begins name 1001 is byte 1999.
  const std::string limit_key = "a" + repeated(".a", kTomlNestingLimit - 1);
  struct Case {
    std::string text;
    const char* want;  // empty: the document reads
  };
  // Names, brackets and braces add up to one depth. In the bracket case x is one level, so the
  // 1000th bracket, at byte 1003, passes the limit. With "{a = " each piece adds two levels, and
  // the 500th key is caught at its equals sign, byte 2502. A key under a header continues from the
  // header's depth: the last case has two names in [s.t] and 998 in the key, exactly 1000, after
  // thousands of siblings that must have left no depth behind.
  const Case cases[] = {
      {"a" + repeated(".a", kMillion) + " = 1", "error: recursion limit exceeded @1999..1999"},
      {"[a" + repeated(".a", kMillion) + "]", "error: recursion limit exceeded @2000..2000"},
      {"x = [{" + repeated("b.", kMillion) + "b = 1}]", "error: recursion limit exceeded @1999..1999"},
      {"x = " + repeated("[", kMillion) + repeated("]", kMillion),
       "error: recursion limit exceeded @1003..1003"},
      {"x = " + repeated("{a = ", kMillion) + "1" + repeated("}", kMillion),
       "error: recursion limit exceeded @2502..2502"},
      {limit_key + " = 1", ""},
      {limit_key + ".a = 1", "error: recursion limit exceeded @1999..1999"},
      {"[" + limit_key + "]\nb = 1", "error: recursion limit exceeded @2004..2004"},
      {"[[" + limit_key.substr(2) + "]]\n# " + repeated("[a.", 2000) + "\nb = 1", ""},
      {"\"" + repeated("a.", 2000) + "\" = 1\n'" + repeated("[.", 2000) + "' = 2", ""},
      {"s = \"\"\"\n" + repeated("a.[{\\\"", 2000) + "\"\"\"\"\nl = '''" + repeated("[.\n", 2000) +
           "'''\n" + limit_key + " = 1",
       ""},
      {"f = [" + repeated("1.5, ", 2000) + "]\ng = [" + repeated("[1], ", 2000) + "]", ""},
      {"t = {" + toml_numbered("a", ".b = 1, ", 2000) + "c.d = 2}\n" + toml_numbered("k", ".k.k = 1\n", 2000) +
           "[s.t]\n" + toml_numbered("u", ".v = {w.x = 1}\n", 2000) + limit_key.substr(4) + " = 1",
       ""},
  };
  for (const Case& c : cases) {
    std::string got = toml_read(c.text);
    // Empty means the opposite of what it does in ValuesDatetimesAndOrder: here the document has
    // to read.
    if (*c.want) {
      // Only the start of the text is shown on failure, as some cases are megabytes long.
      EXPECT_EQ(got, c.want) << c.text.substr(0, 80);
    } else {
      // rfind from position 0 matches only at the very start, so the word "error" inside a value
      // would do no harm.
      EXPECT_EQ(got.rfind("error: ", 0), std::string::npos) << c.text.substr(0, 80) << "\n"
                                                             << got.substr(0, 200);
    }
  }
}

// A table's keys keep their places and hashes when its values hold
// hundreds of keys of their own, which pass through every slot of the
// reader's table of keys met; longer texts met before are shared, and texts
// apart by one byte or by their length stay apart.
TEST(TomlReader, KeysAndTextsMetBeforeReadAsTheirOwn) {
  const std::vector<std::string> outer = {"first", "second", "a third key, long enough to share"};
  std::string doc;
  for (const std::string& k : outer) {
    doc += "\"" + k + "\" = {";
    // Each outer table holds the same 300 names, n0 to n299, so names come back in later tables
    // and must still land in the right one.
    for (int i = 0; i < 300; ++i) doc += (i ? ", n" : " n") + std::to_string(i) + " = " + std::to_string(i);
    doc += " }\n";
  }
  // Repeats of one sentence stand beside a copy with a zero for an o and a copy with one letter
  // more. Sharing that compared only a hash or a prefix could mix them up.
  const std::vector<std::string> texts = {"a sentence of some length", "a sentence of some length",
                                          "a sentence of s0me length", "a sentence of some lengths",
                                          "a sentence of some length", "short"};
  doc += "texts = [";
  for (const std::string& t : texts) doc += "\"" + t + "\", ";
  // The rows repeat the keys a and b in different sets and orders, so a key met before must not
  // bring along the place it had in another table.
  doc += "]\nrows = [{ a = 1 }, { a = 2, b = \"a sentence of some length\" }, { b = 4, a = 3 }]\n";
  auto read = read_toml(doc);
  ASSERT_TRUE(read.ok()) << read.error().detail;
  const OrderedMap<Value>& entries = read->as_dict()->map;
  // The two extra entries are texts and rows.
  ASSERT_EQ(entries.size(), outer.size() + 2);
  for (size_t i = 0; i < outer.size(); ++i) {
    EXPECT_EQ(entries.entries()[i].key.view(), outer[i]);
    // Looking the key up as well as reading it by place checks its stored hash: a wrong one could
    // leave the entry listed but not found.
    const Value* found = entries.find(outer[i]);
    ASSERT_NE(found, nullptr) << outer[i];
    const OrderedMap<Value>& inner = found->as_dict()->map;
    ASSERT_EQ(inner.size(), 300u) << outer[i];
    EXPECT_EQ(repr_string(*inner.find("n299")), "299");
  }
  std::string want = "(";
  for (const std::string& t : texts) want += "\"" + t + "\", ";
  // The loop leaves ", " at the end, and these two characters become the closing parenthesis.
  want.replace(want.size() - 2, 2, ")");
  EXPECT_EQ(testing::one_line(repr_string(*entries.find("texts"))), want);
  EXPECT_EQ(testing::one_line(repr_string(*entries.find("rows"))),
            "((a: 1), (a: 2, b: \"a sentence of some length\"), (b: 4, a: 3))");
}

// Entries are inserted in the order written, and the encoder tests rely on that order in their
// expected text.
Value toml_dict_of(std::initializer_list<std::pair<const char*, Value>> entries) {
  OrderedMap<Value> map;
  for (const auto& [k, v] : entries) map.insert(Str(k), v);
  return make_dict(std::move(map));
}

// An entry whose value is none is left out of its dictionary. Values follow inner, and a header
// for it would draw list, one and nested into that table, so it is expected inline; "a table"
// comes last and can have a header.
TEST(TomlEncode, TablesArraysAndNone) {
  Value v = toml_dict_of({{"title", Value::str(Str("Salt \"Road\""))},
                     {"skip", Value::none()},
                     {"inner", toml_dict_of({{"x", Value::integer(1)}, {"gone", Value::none()}})},
                     {"list", make_array({Value::integer(1), Value::float_(2.0)})},
                     {"one", make_array({Value::boolean(true)})},
                     {"nested", make_array({make_array({Value::integer(1), Value::integer(2)}),
                                            toml_dict_of({{"k", Value::str(Str("v"))}})})},
                     {"a table", toml_dict_of({{"deep", toml_dict_of({{"n", Value::integer(3)}})}})}});
  // The pretty layout puts an array of two or more items on lines of their own with a trailing
  // comma. An array of one item stays on one line, and so does an inline table, even inside an
  // array that is broken up.
  EXPECT_EQ(*encode_toml(v, true),
            "title = \"Salt \\\"Road\\\"\"\ninner = { x = 1 }\nlist = [\n    1,\n    2.0,\n]\n"
            "one = [true]\nnested = [\n    [\n        1,\n        2,\n    ],\n    { k = \"v\" },\n]\n"
            "\n[\"a table\"]\n\n[\"a table\".deep]\nn = 3\n");
  EXPECT_EQ(*encode_toml(v, false),
            "title = \"Salt \\\"Road\\\"\"\ninner = { x = 1 }\nlist = [1, 2.0]\none = [true]\n"
            "nested = [[1, 2], { k = \"v\" }]\n\n[\"a table\"]\n\n[\"a table\".deep]\nn = 3\n");
  // Unlike a dictionary entry, an array item cannot be left out without moving those after it, so
  // none here is an error.
  EXPECT_EQ(encode_toml(toml_dict_of({{"a", make_array({Value::none()})}}), true).error(),
            "unsupported None value");

  testing::Loader l;
  EXPECT_EQ(l.run(toml_encode_function(), {{nullptr, toml_dict_of({{"a", Value::integer(1)},
                                                              {"b", Value::none()}})}}),
            "\"a = 1\\n\"");
  EXPECT_EQ(l.run(toml_encode_function(), {{nullptr, toml_dict_of({{"a", make_array({Value::none()})}})}}),
            "error: failed to encode value as TOML (unsupported None value) @arg0");
  // The call also passes a name x, yet the error reported is the wrong type of the value to
  // encode.
  EXPECT_EQ(l.run(toml_encode_function(), {{nullptr, Value::integer(1)}, {"x", Value::none()}}),
            "error: expected dictionary, found integer @arg0");
  EXPECT_EQ(l.run(toml_encode_function(), {{nullptr, toml_dict_of({})}, {"pretty", Value::integer(1)}}),
            "error: expected boolean, found integer @arg1");
}

// Generated dictionaries of what TOML can hold come back equal.
Value random_toml(std::mt19937& rng, int depth, bool in_array) {
  // The keys mix ones that can be written bare, such as x-y and 1, with ones that need quotes: a
  // space, a letter outside ASCII, the empty key and quotes within the key.
  static const char* const kKeys[] = {"a", "b c", "ü", "", "x-y", "1", "\"q\""};
  // Past depth 3 only the four scalar cases can be drawn, which ends the recursion. No case makes
  // none, since a dropped entry or a refused array would break the comparison.
  switch (rng() % (depth > 3 ? 4 : 6)) {
    case 0:
      return Value::boolean(rng() % 2);
    case 1:
      return Value::integer(static_cast<int64_t>(rng()) * (rng() % 2 ? 1 : -1) << (rng() % 32));
    case 2:
      // A 32-bit whole number scaled by a power of two from -40 to 39 is exact in a double and
      // always finite, so equality after the round trip is a fair demand.
      return Value::float_(std::ldexp(static_cast<double>(rng()), static_cast<int>(rng() % 80) - 40));
    case 3:
      // Repeats one character up to four times, drawn from two letters, a line break, a quote, a
      // backslash and a control character, so most choices need escaping.
      return Value::str(Str(std::string(rng() % 5, "ab\n\"\\\x01"[rng() % 6])));
    case 4: {
      std::vector<Value> items;
      for (size_t i = rng() % 4; i > 0; --i) items.push_back(random_toml(rng, depth + 1, true));
      return make_array(std::move(items));
    }
    default: {
      (void)in_array;
      OrderedMap<Value> map;
      for (size_t i = rng() % 4; i > 0; --i)
        map.insert(Str(kKeys[rng() % std::size(kKeys)]), random_toml(rng, depth + 1, false));
      return make_dict(std::move(map));
    }
  }
}

TEST(TomlEncode, RoundTripsGeneratedValues) {
  // The fixed seed gives the same numbers on every run, so a failure comes back when the test is
  // repeated.
  std::mt19937 rng(5);
  for (int i = 0; i < 300; ++i) {
    OrderedMap<Value> map;
    for (size_t n = rng() % 5; n > 0; --n)
      map.insert(Str("k" + std::to_string(rng() % 9)), random_toml(rng, 1, false));
    Value v = make_dict(std::move(map));
    // Both layouts must read back to the same value, since pretty may only change how the text is
    // laid out.
    for (bool pretty : {true, false}) {
      std::string text = *encode_toml(v, pretty);
      auto back = read_toml(text);
      ASSERT_TRUE(back.ok()) << text << "\n" << back.error().detail;
      EXPECT_TRUE(value_equal(*back, v)) << text;
    }
  }
}

}  // namespace
}  // namespace orvel::library
