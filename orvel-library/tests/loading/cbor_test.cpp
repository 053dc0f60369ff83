#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "loading_fixture.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/loading/cbor_format.h"
#include "orvel-library/loading/json_reader.h"
#include "orvel-library/loading/loaders.h"

namespace orvel::library {
namespace {

using Bytes = std::vector<uint8_t>;

std::string cbor_read(const Bytes& b) {
  auto r = read_cbor(b);
  if (r) return repr_string(*r);
  return "error: " + r.error();
}

// A definite text string head and its bytes.
Bytes text_item(size_t n, char fill = 'a') {
  Bytes out = {0x7A, static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
               static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  out.insert(out.end(), n, static_cast<uint8_t>(fill));
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(CborReader, ItemsAndFailures) {
  const std::string long_text = "\"" + std::string(5000, 'a') + "\"";
  struct Case {
    Bytes data;
    std::string want;
  };
  const Case cases[] = {
      {{0x00}, "0"},
      {{0x18, 0x64}, "100"},
      // One-byte arguments in longer forms than needed, and cut off.
      {{0x78, 0x02, 'h', 'i'}, "\"hi\""},
      {{0x98, 0x01, 0x05}, "(5,)"},
      {{0x18}, "error: IO error: failed to fill whole buffer"},
      {{0x81, 0x78}, "error: IO error: failed to fill whole buffer"},
      {{0x20}, "-1"},
      {{0x3B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "-9223372036854775808"},
      // 2^64 - 1 and -2^64 leave the integers.
      {{0x1B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "1.8446744073709552e19"},
      {{0x3B, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "-1.8446744073709552e19"},
      {{0xF9, 0x3C, 0x00}, "1.0"},
      {{0xFA, 0x3F, 0xC0, 0x00, 0x00}, "1.5"},
      {{0xFB, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}, "3.141592653589793"},
      {{0xF4}, "false"},
      {{0xF5}, "true"},
      {{0xF6}, "none"},
      {{0xF7}, "none"},
      {{0x43, 1, 2, 3}, "bytes(3)"},
      {{0x63, 'a', 'b', 'c'}, "\"abc\""},
      {{0x7F, 0x61, 'a', 0x62, 'b', 'c', 0xFF}, "\"abc\""},
      {{0x83, 0x01, 0x9F, 0x02, 0xFF, 0xA0}, "(1, (2,), (:))"},
      {{0xBF, 0x61, 'a', 0x01, 0xFF}, "(a: 1)"},
      // A repeated key keeps its first place with the last value.
      {{0xA3, 0x61, 'a', 0x01, 0x61, 'b', 0x02, 0x61, 'a', 0x03}, "(a: 3, b: 2)"},
      // Big numbers: tag 2 over 8 bytes holding 5, tag 3 over 1 byte, tag 2 beyond 64 bits.
      {{0xC2, 0x48, 0, 0, 0, 0, 0, 0, 0, 5}, "5"},
      {{0xC3, 0x41, 0x04}, "-5"},
      {{0xC2, 0x49, 1, 0, 0, 0, 0, 0, 0, 0, 0}, "1.8446744073709552e19"},
      {{0xC3, 0x50, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF},
       "error: integer too large"},
      {{0xC1, 0x00}, "error: invalid type: enum, expected a Orvel value"},
      {{0xC2, 0x01}, "error: invalid type: enum, expected a Orvel value"},
      // A tag before a key is skipped; other keys are refused.
      {{0xA1, 0xC1, 0x61, 'k', 0x01}, "(k: 1)"},
      {{0xA1, 0x01, 0x02}, "error: invalid type: integer, expected str"},
      {{0xA1, 0x41, 'k', 0x02}, "error: invalid type: byte array, expected str"},
      {{0xA1, 0x7F, 0x61, 'k', 0xFF, 0x02}, "error: invalid type: string, expected str"},
      {concat({{0xA1}, text_item(5000), {0x01}}), "error: invalid type: string, expected str"},
      {text_item(5000), long_text},
      // Only the first item is read.
      {{0x01, 0x02, 0xFF}, "1"},
      {{}, "error: IO error: failed to fill whole buffer"},
      {{0x82, 0x01}, "error: IO error: failed to fill whole buffer"},
      {{0x19, 0x01}, "error: IO error: failed to fill whole buffer"},
      {{0x65, 'a', 'b'}, "error: IO error: failed to fill whole buffer"},
      {{0x62, 0xC3, 0x28}, "error: syntax error"},
      // Keys are checked as UTF-8 too, the first time they are met.
      {{0xA1, 0x62, 0xC3, 0x28, 0x01}, "error: syntax error"},
      {{0x82, 0xA1, 0x62, 0xC3, 0xA9, 0x01, 0xA1, 0x62, 0xC3, 0xA9, 0x02}, "((é: 1), (é: 2))"},
      {{0x82, 0xA1, 0x61, 'k', 0x01, 0xA1, 0x62, 'k', 0xFF, 0x02}, "error: syntax error"},
      {{0xA1, 0x65, 'k'}, "error: IO error: failed to fill whole buffer"},
      // The bytes of a key met before, in the middle of the data, under a
      // tag, as an indefinite text, as bytes, and with a length past the end.
      {concat({{0x82, 0xA1, 0x61, 'k', 0x01, 0xA1, 0xC1, 0x61, 'k', 0x02}, Bytes(16, 0)}),
       "((k: 1), (k: 2))"},
      {concat({{0x82, 0xA1, 0x61, 'k', 0x01, 0xA1, 0x7F, 0x61, 'k', 0xFF, 0x02}, Bytes(16, 0)}),
       "error: invalid type: string, expected str"},
      {concat({{0x82, 0xA1, 0x61, 'k', 0x01, 0xA1, 0x41, 'k', 0x02}, Bytes(16, 0)}),
       "error: invalid type: byte array, expected str"},
      {concat({{0x82, 0xA1, 0x61, 'k', 0x01, 0xA1, 0x79, 0x0F, 0xFF, 'k'}, Bytes(16, 0)}),
       "error: IO error: failed to fill whole buffer"},
      {{0x1C}, "error: syntax error"},
      {{0x5F, 0x61, 'a', 0xFF}, "error: syntax error"},
      {{0xF0}, "error: expected known simple value"},
      {{0xFF}, "error: expected non-break"},
      {{0x81, 0xFF}, "error: expected non-break"},
      // A break ends only an indefinite container, and only where an item or
      // a key would start; one never met leaves the input short.
      {{0xA1, 0xFF}, "error: expected non-break"},
      {{0xBF, 0x61, 'a', 0xFF}, "error: expected non-break"},
      {{0x9F, 0xFF}, "()"},
      {{0xBF, 0xFF}, "(:)"},
      {{0x9F, 0x01, 0x02}, "error: IO error: failed to fill whole buffer"},
      {{0xBF, 0x61, 'a', 0x01}, "error: IO error: failed to fill whole buffer"},
      // Short texts with the data going on past them, their last byte
      // checked as UTF-8 like the others.
      {concat({{0x82, 0x62, 0xC3, 0xA9}, text_item(20)}), "(\"\u00e9\", \"" + std::string(20, 'a') + "\")"},
      {concat({{0x82, 0x61, 0xFF}, text_item(20)}), "error: syntax error"},
      {concat({{0x82, 0x70}, Bytes(15, 'a'), {0xFF}, text_item(20)}), "error: syntax error"},
      // Members away from the data's end: flags, doubles and ASCII texts up
      // to the inline length beside the kinds read apart from them.
      {concat({{0x84, 0xF4, 0xF5, 0xF6, 0xF9, 0x3C, 0x00}, Bytes(16, 0)}), "(false, true, none, 1.0)"},
      {concat({{0x82, 0xFB, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18, 0x60}, Bytes(16, 0)}),
       "(3.141592653589793, \"\")"},
      {concat({{0xA2, 0x61, 'a', 0x6F}, Bytes(15, 'x'), {0x61, 'b', 0xFB, 0xBF, 0xF0, 0, 0, 0, 0, 0, 0},
               Bytes(16, 0)}),
       "(a: \"" + std::string(15, 'x') + "\", b: -1.0)"},
      {concat({{0x81, 0x70}, Bytes(16, 'y'), Bytes(16, 0)}), "(\"" + std::string(16, 'y') + "\",)"},
  };
  for (const Case& c : cases) EXPECT_EQ(cbor_read(c.data), c.want) << ::testing::PrintToString(c.data);
}

TEST(CborReader, NestsUpTo256Levels) {
  auto nested = [](size_t n) {
    Bytes b(n, 0x81);
    b.push_back(0x80);
    return b;  // n arrays of one around an empty one: n + 1 levels
  };
  EXPECT_TRUE(read_cbor(nested(255)).ok());
  EXPECT_EQ(cbor_read(nested(256)), "error: recursion limit exceeded");
  EXPECT_EQ(cbor_read(Bytes(100000, 0x81)), "error: recursion limit exceeded");
  Bytes maps;
  for (int i = 0; i < 300; ++i) maps.insert(maps.end(), {0xA1, 0x61, 'k'});
  EXPECT_EQ(cbor_read(maps), "error: recursion limit exceeded");
  // Maps and arrays count alike, however they alternate, at the last level
  // and the one past it.
  const Bytes array_of_one = {0x81}, map_of_one = {0xA1, 0x61, 'k'};
  struct Form {
    const char* name;
    std::vector<const Bytes*> cycle;
    Bytes innermost;
  };
  const Form forms[] = {
      {"maps", {&map_of_one}, {0xA0}},
      {"array, map", {&array_of_one, &map_of_one}, {0x80}},
      {"map, array, array", {&map_of_one, &array_of_one, &array_of_one}, {0xA0}},
  };
  for (const Form& f : forms) {
    auto levels = [&](size_t n) {
      Bytes b;
      for (size_t i = 0; i + 1 < n; ++i) {
        const Bytes& around = *f.cycle[i % f.cycle.size()];
        b.insert(b.end(), around.begin(), around.end());
      }
      b.insert(b.end(), f.innermost.begin(), f.innermost.end());
      return b;
    };
    EXPECT_TRUE(read_cbor(levels(256)).ok()) << f.name;
    EXPECT_EQ(cbor_read(levels(257)), "error: recursion limit exceeded") << f.name;
  }
}

// The declared length of a string or container never reserves memory: an
// exabyte claimed by nine bytes fails at the end of the input.
TEST(CborReader, HugeDeclaredLengthsFailAtTheEnd) {
  for (uint8_t major : {0x5B, 0x7B, 0x9B, 0xBB}) {
    Bytes b = {major, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(cbor_read(b), "error: IO error: failed to fill whole buffer") << int(major);
    if (major == 0x9B) {
      b.push_back(0x01);
      EXPECT_EQ(cbor_read(b), "error: IO error: failed to fill whole buffer");
    }
  }
}

// Keys the reader met before are told apart by every byte and by their
// length, in the middle of the data and in its last bytes alike: a repeated
// key keeps its first place and takes the last value, and a key equal to
// one met before but for a middle byte that is not UTF-8 still fails.
TEST(CborReader, RepeatedKeysAreToldApartByEveryByte) {
  const std::string a24(24, 'a');
  std::string a24_middle = a24;
  a24_middle[12] = 'b';
  const std::vector<std::string> keys = {
      "a", std::string("a\0", 2), "", "abcdefgh", std::string("abcdefgh\0", 9),
      std::string(15, 'k'), std::string(16, 'k'), std::string(17, 'k'), a24, a24_middle,
  };
  auto key_item = [](std::string_view k) {
    Bytes out = {0x78, static_cast<uint8_t>(k.size())};
    out.insert(out.end(), k.begin(), k.end());
    return out;
  };
  // Every key with its index, then every key again, backwards, with its
  // index plus 100: the last ones read lie within the data's last bytes.
  Bytes doc = {0xB8, static_cast<uint8_t>(2 * keys.size())};
  for (size_t i = 0; i < keys.size(); ++i) doc = concat({doc, key_item(keys[i]), {uint8_t(i)}});
  for (size_t i = keys.size(); i-- > 0;)
    doc = concat({doc, key_item(keys[i]), {0x18, uint8_t(100 + i)}});
  auto read = read_cbor(doc);
  ASSERT_TRUE(read.ok()) << read.error();
  const OrderedMap<Value>& entries = read->as_dict()->map;
  ASSERT_EQ(entries.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(entries.entries()[i].key.view(), keys[i]) << i;
    EXPECT_EQ(entries.entries()[i].value.as_int(), int64_t(100 + i)) << i;
  }

  std::string bad = a24;
  bad[12] = static_cast<char>(0xFF);
  EXPECT_EQ(cbor_read(concat({{0xA2}, key_item(a24), {0x01}, key_item(bad), {0x02}})),
            "error: syntax error");
}

// Containers reserve from their declared length only what the rest of the
// input could hold: long ones grow past that room, and a count the bytes
// cannot back fails at the end of the input.
TEST(CborReader, LongContainersGrowPastTheirRoomAndKeepEveryEntry) {
  const size_t n = 3000;
  Bytes array = {0x99, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  for (size_t i = 0; i < n; ++i) array.insert(array.end(), {0x19, uint8_t(i >> 8), uint8_t(i)});
  auto items = read_cbor(array);
  ASSERT_TRUE(items.ok());
  ASSERT_EQ(items->as_array().size(), n);
  for (size_t i = 0; i < n; i += 499) EXPECT_EQ(repr_string(items->as_array()[i]), std::to_string(i));

  // Keys "k0000".."k1999", then "k0007" again: the map is indexed by then,
  // and the repeated key keeps its place with the last value.
  const size_t keys = 2000;
  auto key = [](size_t i) {
    char text[8];
    std::snprintf(text, sizeof text, "k%04zu", i);
    return Bytes{0x65, uint8_t(text[0]), uint8_t(text[1]), uint8_t(text[2]), uint8_t(text[3]),
                 uint8_t(text[4])};
  };
  Bytes map = {0xB9, static_cast<uint8_t>((keys + 1) >> 8), static_cast<uint8_t>(keys + 1)};
  for (size_t i = 0; i < keys; ++i) map = concat({map, key(i), {0x63, 'v', 'a', 'l'}});
  map = concat({map, key(7), {0xF5}});
  auto dict = read_cbor(map);
  ASSERT_TRUE(dict.ok());
  const OrderedMap<Value>& entries = dict->as_dict()->map;
  ASSERT_EQ(entries.size(), keys);
  EXPECT_EQ(entries.entries()[7].key.view(), "k0007");
  EXPECT_EQ(repr_string(entries.entries()[7].value), "true");
  EXPECT_EQ(entries.entries()[1999].key.view(), "k1999");
  EXPECT_EQ(repr_string(entries.entries()[1999].value), "\"val\"");

  const std::string eof = "error: IO error: failed to fill whole buffer";
  // A million items or entries claimed over a few bytes.
  EXPECT_EQ(cbor_read({0x9A, 0x00, 0x0F, 0x42, 0x40, 0x01, 0x02, 0x03}), eof);
  EXPECT_EQ(cbor_read({0xBA, 0x00, 0x0F, 0x42, 0x40, 0x61, 'a', 0x01}), eof);
  // A map read whole is still a datetime when it is one.
  Bytes datetime = concat({{0xA1}, {0x78, 24}});
  for (char c : std::string_view("$__toml_private_datetime")) datetime.push_back(uint8_t(c));
  datetime = concat({datetime, {0x6A}});
  for (char c : std::string_view("2024-05-01")) datetime.push_back(uint8_t(c));
  EXPECT_EQ(cbor_read(datetime), "datetime(year: 2024, month: 5, day: 1)");
}

// A map's keys keep their hashes and places when its values are maps whose
// own keys, a thousand of them, pass through every slot of the reader's table
// of keys met; a repeated key whose new value is such a map replaces the
// value it had.
TEST(CborReader, KeysOutliveTheKeysOfTheirValues) {
  auto text = [](const std::string& t) {
    Bytes out = {0x78, static_cast<uint8_t>(t.size())};
    out.insert(out.end(), t.begin(), t.end());
    return out;
  };
  auto nested = [&](size_t keys, uint8_t value) {
    Bytes out = {0xB9, static_cast<uint8_t>(keys >> 8), static_cast<uint8_t>(keys)};
    for (size_t i = 0; i < keys; ++i) out = concat({out, text("n" + std::to_string(i)), {value}});
    return out;
  };
  const std::vector<std::string> outer = {"first", "second", "third key, long enough to be shared"};
  Bytes doc = {static_cast<uint8_t>(0xA0 + outer.size() + 1)};
  for (const std::string& k : outer) doc = concat({doc, text(k), nested(1000, 0x01)});
  doc = concat({doc, text("second"), nested(200, 0x02)});
  auto read = read_cbor(doc);
  ASSERT_TRUE(read.ok()) << read.error();
  const OrderedMap<Value>& entries = read->as_dict()->map;
  ASSERT_EQ(entries.size(), outer.size());
  for (size_t i = 0; i < outer.size(); ++i) {
    EXPECT_EQ(entries.entries()[i].key.view(), outer[i]);
    const Value* found = entries.find(outer[i]);
    ASSERT_NE(found, nullptr) << outer[i];
    EXPECT_EQ(found->as_dict()->map.size(), i == 1 ? 200u : 1000u) << outer[i];
    EXPECT_EQ(found->as_dict()->map.find("n199")->as_int(), i == 1 ? 2 : 1) << outer[i];
  }
}

// A document of many small maps and arrays (their records and buffers made
// a few dozen together) reads whole, and one of them kept after the rest
// of the document is gone keeps its entries.
TEST(CborReader, SmallContainersOutliveTheRestOfTheirDocument) {
  const std::string json = testing::small_containers_json(120);
  Value want = *read_json({reinterpret_cast<const uint8_t*>(json.data()), json.size()});
  Value kept;
  {
    Value read = *read_cbor(encode_cbor(want));
    EXPECT_EQ(repr_string(read), repr_string(want));
    kept = read.as_array()[59];
  }
  EXPECT_EQ(repr_string(kept), repr_string(want.as_array()[59]));
}

// Texts a document repeats read as their own wherever the reader's table
// of texts met before collides or passes its longest room; one kept after
// the rest of the document is gone keeps its bytes; a text equal to one
// met before but for a byte that is not UTF-8 still fails, and one equal
// to the joined chunks of an indefinite string before it reads as usual.
TEST(CborReader, RepeatedTextsReadAsTheirOwn) {
  auto text = [](size_t i) {
    return std::string(16 + i % 130, static_cast<char>('a' + i % 26)) + std::to_string(i);
  };
  auto item_of = [](const std::string& t) {
    Bytes item = text_item(t.size());
    std::copy(t.begin(), t.end(), item.begin() + 5);
    return item;
  };
  Bytes doc = {0x9F};  // an indefinite array
  std::vector<std::string> want;
  for (size_t round = 0; round < 3; ++round)
    for (size_t i = 0; i < 100; ++i) {
      const Bytes item = item_of(text(i));
      doc.insert(doc.end(), item.begin(), item.end());
      want.push_back(text(i));
    }
  doc.push_back(0xFF);
  Value kept;
  {
    auto read = read_cbor(doc);
    ASSERT_TRUE(read.ok()) << read.error();
    ASSERT_EQ(read->as_array().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
      EXPECT_EQ(read->as_array()[i].as_str().str(), want[i]) << i;
    kept = read->as_array()[250];
  }
  EXPECT_EQ(kept.as_str().str(), want[250]);

  Bytes bad = text_item(40, 'x');
  bad.back() = 0xFF;
  EXPECT_EQ(cbor_read(concat({{0x83}, text_item(40, 'x'), text_item(40, 'x'), bad})),
            "error: syntax error");
  Bytes chunks = concat({{0x7F}, text_item(20, 'y'), text_item(20, 'y'), {0xFF}});
  const std::string y = "\"" + std::string(40, 'y') + "\"";
  EXPECT_EQ(testing::one_line(cbor_read(concat({{0x82}, chunks, text_item(40, 'y')}))),
            "(" + y + ", " + y + ")");
}

TEST(Cbor, FailuresStayAtTheArgument) {
  testing::Loader l;
  l.world.add("/data.cbor", "\x82\x01");
  EXPECT_EQ(l.run(cbor_function(), {{nullptr, Value::bytes(testing::bytes_of("\x82\x01"))}}),
            "error: failed to parse CBOR (IO error: failed to fill whole buffer) @arg0");
  EXPECT_EQ(l.run(cbor_function(), {{nullptr, Value::str("data.cbor")}}),
            "error: failed to parse CBOR (IO error: failed to fill whole buffer in data.cbor) @arg0");
  EXPECT_EQ(l.run(cbor_function(), {{nullptr, Value::bytes(testing::bytes_of("\x01"))}}), "1");
}

TEST(CborEncode, ShortestHeadsAndByteStrings) {
  struct Case {
    Value v;
    Bytes want;
  };
  const Case cases[] = {
      {Value::integer(-1), {0x20}},
      {Value::integer(23), {0x17}},
      {Value::integer(24), {0x18, 24}},
      {Value::integer(-257), {0x39, 0x01, 0x00}},
      {Value::integer(65536), {0x1A, 0, 1, 0, 0}},
      {Value::integer(INT64_MIN), {0x3B, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {Value::none(), {0xF6}},
      {Value::boolean(true), {0xF5}},
      {Value::float_(1.5), {0xFB, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
      {Value::str(Str("ab")), {0x62, 'a', 'b'}},
      {bytes_of_vector({1, 2, 3}), {0x43, 1, 2, 3}},
      {bytes_of_vector(std::vector<uint8_t>()), {0x40}},
      {make_array({Value::integer(1), make_dict()}), {0x82, 0x01, 0xA0}},
      // Texts at the inline limit and past it, and past the one-byte length.
      {Value::str(Str("")), {0x60}},
      {Value::str(Str(std::string(15, 'a'))), concat({{0x6F}, Bytes(15, 'a')})},
      {Value::str(Str(std::string(16, 'b'))), concat({{0x70}, Bytes(16, 'b')})},
      {Value::str(Str(std::string(24, 'c'))), concat({{0x78, 24}, Bytes(24, 'c')})},
      {Value::str(Str(std::string(256, 'd'))), concat({{0x79, 1, 0}, Bytes(256, 'd')})},
      {make_dict([] {
         OrderedMap<Value> m;
         m.insert(Str(std::string(15, 'k')), Value::none());
         m.insert(Str(std::string(17, 'l')), Value::boolean(false));
         return m;
       }()),
       concat({{0xA2, 0x6F}, Bytes(15, 'k'), {0xF6, 0x71}, Bytes(17, 'l'), {0xF4}})},
      // Symbols as their text, other values as their code text, content as
      // a map led by its element's name.
      {Value::symbol_single("→"), {0x63, 0xE2, 0x86, 0x92}},
      {Value::length(Length::pt(2)), {0x63, '2', 'p', 't'}},
      {text_element_content(Str("hi")),
       {0xA2, 0x64, 'f', 'u', 'n', 'c', 0x64, 't', 'e', 'x', 't', 0x64, 't', 'e', 'x', 't', 0x62,
        'h', 'i'}},
  };
  for (const Case& c : cases) EXPECT_EQ(encode_cbor(c.v), c.want) << repr_string(c.v);
  testing::Loader l;
  EXPECT_EQ(l.run(cbor_encode_function(), {{nullptr, Value::integer(-1)}}), "bytes(1)");
  EXPECT_EQ(l.run(cbor_encode_function(), {}).substr(0, 30), "error: missing argument: value");
}

// An output many times the writer's first buffer is its items' encodings in
// order, whatever falls on the boundaries where the buffer grows.
TEST(CborEncode, LongOutputsAreTheirItemsInOrder) {
  std::vector<Value> items;
  Bytes want;
  for (int i = 0; i < 4000; ++i) {
    Value item = i % 3 == 0   ? Value::str(Str(std::string(static_cast<size_t>(i % 40), 'x')))
                 : i % 3 == 1 ? Value::float_(i * 0.25)
                              : Value::integer(i * 1000);
    Bytes one = encode_cbor(item);
    want.insert(want.end(), one.begin(), one.end());
    items.push_back(item);
  }
  want.insert(want.begin(), {0x99, 4000 >> 8, 4000 & 0xFF});
  EXPECT_EQ(encode_cbor(make_array(items)), want);
}

// A text longer than the room the writer would grow by next still lands
// whole, after what came before it.
TEST(CborEncode, ATextLongerThanTheNextRoomIsWrittenWhole) {
  const std::string long_text(100000, 'y');
  Value v = make_array({Value::integer(7), Value::str(Str(long_text)), Value::integer(8)});
  Bytes want = {0x83, 0x07, 0x7A, 0x00, 0x01, 0x86, 0xA0};
  want.insert(want.end(), long_text.begin(), long_text.end());
  want.push_back(0x08);
  EXPECT_EQ(encode_cbor(v), want);
}

// Nesting far beyond the thread's stack goes on a fresh one, however many
// levels pass between the looks at the stack.
TEST(CborEncode, ArraysNestedAHundredThousandDeep) {
  Value v = Value::integer(0);
  for (int i = 0; i < 100000; ++i) v = make_array({v});
  Bytes want(100000, 0x81);
  want.push_back(0x00);
  EXPECT_EQ(encode_cbor(v), want);
}

// Random nested values of every kind the reader makes come back equal.
Value cbor_random_value(std::mt19937& rng, int depth) {
  switch (rng() % (depth > 3 ? 6 : 8)) {
    case 0:
      return Value::none();
    case 1:
      return Value::boolean(rng() % 2);
    case 2:
      return Value::integer(static_cast<int64_t>(rng()) * (rng() % 2 ? 1 : -1) << (rng() % 32));
    case 3:
      return Value::float_(std::ldexp(static_cast<double>(rng()), static_cast<int>(rng() % 80) - 40));
    case 4:
      return Value::str(Str(std::string(rng() % 40, static_cast<char>('a' + rng() % 26))));
    case 5:
      return bytes_of_vector(std::vector<uint8_t>(rng() % 30, static_cast<uint8_t>(rng())));
    case 6: {
      std::vector<Value> items;
      for (size_t i = rng() % 5; i > 0; --i) items.push_back(cbor_random_value(rng, depth + 1));
      return make_array(std::move(items));
    }
    default: {
      OrderedMap<Value> map;
      for (size_t i = rng() % 5; i > 0; --i)
        map.insert(Str("k" + std::to_string(rng() % 100)), cbor_random_value(rng, depth + 1));
      return make_dict(std::move(map));
    }
  }
}

TEST(CborEncode, RoundTripsGeneratedValues) {
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    Value v = cbor_random_value(rng, 0);
    auto back = read_cbor(encode_cbor(v));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_TRUE(value_equal(*back, v)) << repr_string(v);
  }
}

}  // namespace
}  // namespace orvel::library
