// The asset element: its construction (path, then data), the fields read
// back, and equality and hashing by the path and the bytes' content.
#include "orvel-library/model/asset.h"

#include <gtest/gtest.h>

#include "../foundations/native_call.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using orvel::library::testing::make_args;
using orvel::library::testing::outcome;

namespace {

using Items = std::vector<std::pair<const char*, Value>>;

// Builds an asset the way a call would, and hands back the error instead of failing the test. The
// expected texts show the spans in play: the first argument carries 10, the second 11, and a
// missing argument is reported at 100, the span of the call.
SourceResult<Value> asset_construct(const Items& items) {
  EngineContext engine;
  Args args = make_args(items);
  return element_record<AssetElem>().construct(engine, args);
}

using orvel::library::testing::str;
Value asset_bytes(std::vector<uint8_t> b) { return bytes_of_vector(std::move(b)); }

// Goes through the record's field table rather than the struct, so the name, the id and the getter
// are tested together. The getter's result is dereferenced unchecked, so ask only for fields that
// a constructed asset stores.
Value asset_field(const Value& asset, std::string_view name) {
  const ElementRecord& record = element_record<AssetElem>();
  std::optional<uint8_t> id = record.field_id(name);
  support::expect(id.has_value(), "the asset has the field");
  return *record.fields[*id].get(*asset.as_content().header);
}

TEST(Asset, ConstructionErrorsInArgumentOrder) {
  // The path is cast and normalized before the data is looked at. With `../a.json` and an integer
  // as data, both arguments are faulty, yet the error is the path's at 10, not the data's at 11.
  const std::pair<Items, const char*> cases[] = {
      {{}, "error: missing argument: path @100"},
      {{{nullptr, str("a.json")}}, "error: missing argument: data @100"},
      {{{nullptr, str("a.json")}, {nullptr, Value::integer(1)}},
       "error: expected string or bytes, found integer @11"},
      {{{nullptr, str("../a.json")}, {nullptr, Value::integer(1)}},
       "error: path `../a.json` would escape the bundle root @10"},
      {{{nullptr, Value::integer(1)}, {nullptr, str("x")}},
       "error: expected string, found integer @10"},
  };
  for (const auto& [items, want] : cases) EXPECT_EQ(outcome(asset_construct(items)), want);
}

TEST(Asset, FieldsReadBackNormalizedPathAndBytes) {
  // A string given as data is kept as its UTF-8 bytes: the single letter é must read back as the
  // two bytes 0xC3 0xA9.
  auto text = asset_construct({{nullptr, str("css/./site.css")}, {nullptr, str("é")}});
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(asset_field(*text, "path").as_str().view(), "/css/site.css");
  Value data = asset_field(*text, "data");
  ASSERT_TRUE(data.is(ValueKind::Bytes));
  std::span<const uint8_t> b = bytes_view(data);
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end()), (std::vector<uint8_t>{0xC3, 0xA9}));
  // A name that is not in the table gives an empty id, not an error.
  EXPECT_FALSE(element_record<AssetElem>().field_id("format").has_value());

  Value given = asset_bytes({1, 2, 3});
  auto raw = asset_construct({{nullptr, str("a.bin")}, {nullptr, given}});
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(asset_field(*raw, "data").as_bytes().get(), given.as_bytes().get());  // shared, not copied
  EXPECT_EQ(FieldType<AssetData>::debug(AssetData{given.as_bytes()}), "AssetData(Bytes(3))");
}

TEST(Asset, EqualByPathAndByteContent) {
  auto a = asset_construct({{nullptr, str("a.bin")}, {nullptr, asset_bytes({1, 2})}});
  // The leading slash is what normalization adds to `a.bin`, and the bytes are made anew, so the
  // two are equal only if the normalized path and the byte content are compared, not the given
  // text or the buffer's address.
  auto same = asset_construct({{nullptr, str("/a.bin")}, {nullptr, asset_bytes({1, 2})}});
  auto other_bytes = asset_construct({{nullptr, str("a.bin")}, {nullptr, asset_bytes({1, 3})}});
  auto other_path = asset_construct({{nullptr, str("b.bin")}, {nullptr, asset_bytes({1, 2})}});
  ASSERT_TRUE(a.ok() && same.ok() && other_bytes.ok() && other_path.ok());
  EXPECT_TRUE(value_equal(*a, *same));
  EXPECT_EQ(hash128_of(*a), hash128_of(*same));
  // Each of these differs from the first asset in one field only, so an equality or hash that
  // leaves out the path or the data fails here.
  for (const Value* v : {&*other_bytes, &*other_path}) {
    EXPECT_FALSE(value_equal(*a, *v));
    EXPECT_NE(hash128_of(*a), hash128_of(*v));
  }
}

}  // namespace
