/*
 * Fixes which values compare equal and exactly what their hashes are fed. Equality crosses some
 * kinds and ignores some details, while a hash follows the stored form more closely, so equal
 * values may have different digests. Most hashing tests write the expected sequence into a second
 * Hasher by hand and compare the digests, which makes the order and width of the writes part of
 * the contract. The direct and the dynamic hashing routes must produce the same result.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "orvel-library/foundations/color_rgba8.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/repr.h"

using namespace orvel::library;

namespace {

Value equal_hash_rel(double pt, double ratio) { return Value::relative({Length::pt(pt), {ratio}}); }

Value equal_hash_dict_of(std::initializer_list<std::pair<const char*, int64_t>> pairs) {
  OrderedMap<Value> m;
  for (auto [k, v] : pairs) m.insert(k, Value::integer(v));
  return make_dict(std::move(m));
}

// A null name makes a positional argument, so one list can mix both sorts in a chosen order.
Value equal_hash_args_of(std::initializer_list<std::pair<const char*, int64_t>> items) {
  EcoVec<Arg> v;
  for (auto [name, value] : items)
    v.push_back(Arg{name ? std::optional<Str>(name) : std::nullopt, Value::integer(value)});
  return Value::args(v, kDetachedSpan);
}

// Stores the components as given, without wrapping or clamping, so out-of-range input such as a
// hue of 360 reaches the code under test. For Luma the second component is the alpha and the last
// two are unused.
Value equal_hash_color(ColorSpace s, float a, float b, float c, float d) {
  Color col;
  col.process = {s, {a, b, c, d}};
  return Value::color(col);
}

// A content element with one value field, compared and hashed by it.
struct TestElem : ContentHeader {
  Value field;
  static constexpr ElementInfo info{"test", "Test", "", "TestElem"};
  static auto fields() { return FieldList{Required<&TestElem::field>{"field"}}; }
};

// The record must be the one for TestElem, as it describes the fields of the header stored beside
// it. The span is fixed at 42, which the content hashing test expects as the last word. The handle
// is moved in, so the returned value is the sole owner.
Value test_content(Value field, std::optional<uint64_t> label = std::nullopt) {
  Rc<TestElem> e = make_rc<TestElem>();
  e->field = std::move(field);
  e->label = label;
  return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<TestElem>(), 42);
}

}  // namespace

TEST(Equality, Table) {
  // From 2^53 on, a double can't hold each integer. 2^53 + 1 becomes 2^53 when converted, which is
  // why that row expects the two to be equal.
  const double two53 = 9007199254740992.0;
  // Equality isn't transitive: the integer 1 equals both 1.0 and the decimal 1, but those two
  // differ from each other. Code that groups values by equality can't rely on it.
  struct Case {
    Value a, b;
    bool equal;
    const char* what;
  } cases[] = {
      {Value::integer(1), Value::float_(1.0), true, "1 == 1.0"},
      {Value::integer(9007199254740993), Value::float_(two53), true, "2^53+1 vs 2^53.0"},
      {Value::integer(1), Value::decimal(Decimal::from_int(1)), true, "1 == decimal 1"},
      {Value::float_(1.0), Value::decimal(Decimal::from_int(1)), false, "1.0 != decimal 1"},
      {Value::decimal(Decimal::from_parts(false, 1, 10)),
       Value::decimal(Decimal::from_parts(false, 2, 100)), true, "1.0 == 1.00"},
      {Value::decimal(Decimal::from_parts(false, 0, 0)),
       Value::decimal(Decimal::from_parts(true, 3, 0)), true, "0 == -0.000"},
      {Value::float_(std::nan("")), Value::float_(std::nan("")), false, "NaN != NaN"},
      {Value::float_(0.0), Value::float_(-0.0), true, "0.0 == -0.0"},
      {Value::length(Length::pt(1)), equal_hash_rel(1, 0), true, "1pt == 1pt + 0%"},
      {Value::ratio({0.5}), equal_hash_rel(0, 0.5), true, "50% == 0pt + 50%"},
      {Value::length(Length::pt(1)), equal_hash_rel(1, 0.01), false, "1pt != 1pt + 1%"},
      {Value::version({1, 2}), Value::version({1, 2, 0}), true, "1.2 == 1.2.0"},
      {Value::version({1, 2}), Value::version({1, 2, 1}), false, "1.2 != 1.2.1"},
      {Value::str("a"), Value::str("a"), true, "strings"},
      {Value::none(), Value::auto_(), false, "none vs auto"},
      {Value::integer(1), Value::str("1"), false, "int vs str"},
      {equal_hash_dict_of({{"a", 1}, {"b", 2}}), equal_hash_dict_of({{"b", 2}, {"a", 1}}), true, "dict order"},
      {equal_hash_dict_of({{"a", 1}}), equal_hash_dict_of({{"a", 2}}), false, "dict values"},
      {equal_hash_args_of({{nullptr, 1}, {"a", 2}}), equal_hash_args_of({{"a", 2}, {nullptr, 1}}), true,
       "args interleaving"},
      {equal_hash_args_of({{"a", 1}, {"a", 2}}), equal_hash_args_of({{"a", 2}}), true, "args repeated name"},
      {make_array({Value::float_(std::nan(""))}), make_array({Value::float_(std::nan(""))}), false,
       "arrays with NaN"},
      {equal_hash_color(ColorSpace::Luma, 0.5f, 1, 0, 0), equal_hash_color(ColorSpace::Luma, 0.5f, 0.2f, 0, 0), true,
       "grey ignores alpha"},
      {equal_hash_color(ColorSpace::Rgb, 1, 0, 0, 1), equal_hash_color(ColorSpace::Rgb, 1, 0, 0, 0.5f), false,
       "rgb alpha"},
      {equal_hash_color(ColorSpace::Rgb, 0.5f, 0, 0, 1), equal_hash_color(ColorSpace::Rgb, 0.5001f, 0, 0, 1), true,
       "rgb bytes"},
      {equal_hash_color(ColorSpace::Hsv, 360, 1, 1, 1), equal_hash_color(ColorSpace::Hsv, 0, 1, 1, 1), true, "hue wraps"},
      {test_content(Value::integer(1), 7), test_content(Value::integer(1)), true,
       "content ignores label"},
      {test_content(Value::integer(1)), test_content(Value::integer(2)), false, "content fields"},
      {Value::type(type_of_value(Value::integer(1))), Value::type(type_of_value(Value::integer(2))),
       true, "types"},
  };
  // Some rows turn on details. A repeated argument name counts with its last value, and versions
  // are padded with zeros. Red at 0.5 and 0.5001 both round to byte 128, from 127.5 and about
  // 127.53, so those colours match.
  for (const auto& c : cases) {
    EXPECT_EQ(value_equal(c.a, c.b), c.equal) << c.what;
    // The operands may be of different kinds, so each row is also run the other way round to show
    // that the answer doesn't depend on the order.
    EXPECT_EQ(value_equal(c.b, c.a), c.equal) << c.what << " (swapped)";
  }
}

TEST(Equality, NeverEqualAndIdentity) {
  auto g = make_rc<GradientRecord>();
  Value grad = Value::gradient(g);
  // Even the same handle compares unequal, so a shortcut that treats identical pointers as equal
  // would break gradients and styles.
  EXPECT_FALSE(value_equal(grad, grad));
  Value styles = Value::styles({});
  EXPECT_FALSE(value_equal(styles, styles));

  auto rec = make_rc<ModuleRecord>();
  Value named = Value::module(Str("m"), rec);
  Value unnamed = Value::module(std::nullopt, rec);
  // Modules need the same name and the same record. Sharing the record isn't enough here, and
  // below two unnamed modules with separate new records differ as well.
  EXPECT_FALSE(value_equal(named, unnamed));
  EXPECT_TRUE(value_equal(named, Value(named)));
  EXPECT_FALSE(value_equal(Value::module(std::nullopt, make_rc<ModuleRecord>()), unnamed));
}

TEST(Equality, NanInsideMeasureStops) {
  // A NaN inside a length throws, whereas a plain float NaN is simply unequal. Callers that
  // compare lengths must therefore keep NaN out of them.
  Value bad = Value::length({std::nan(""), 0});
  try {
    (void)value_equal(bad, Value::length({}));
    FAIL() << "expected a stop";
  } catch (const support::InvariantFailure& e) {
    EXPECT_STREQ(e.what(), "float is NaN");
  }
}

TEST(Hashing, EqualValuesMayDiffer) {
  // The two dictionaries are equal but hash in insertion order. Likewise 1.0 and 1.00 keep their
  // scale in the hash, and an integer and a float start with different variant numbers.
  EXPECT_NE(hash128_of(equal_hash_dict_of({{"a", 1}, {"b", 2}})), hash128_of(equal_hash_dict_of({{"b", 2}, {"a", 1}})));
  EXPECT_NE(hash128_of(Value::decimal(Decimal::from_parts(false, 1, 10))),
            hash128_of(Value::decimal(Decimal::from_parts(false, 2, 100))));
  EXPECT_NE(hash128_of(Value::integer(1)), hash128_of(Value::float_(1.0)));
  EXPECT_EQ(hash128_of(Value::str("x")), hash128_of(Value::str("x")));
  // The hue is wrapped before it is hashed, so 360 and 0 feed the same number.
  EXPECT_EQ(hash128_of(equal_hash_color(ColorSpace::Hsv, 360, 1, 1, 1)),
            hash128_of(equal_hash_color(ColorSpace::Hsv, 0, 1, 1, 1)));
}

TEST(Hashing, FeedOrder) {
  // An integer: the variant number, then its 8 bytes.
  Hasher expect;
  // The variant number comes first so that kinds with the same payload hash apart. Giving a kind
  // another number changes its digests and breaks these checks.
  expect.write_len(3);
  expect.write_u64(5);
  EXPECT_EQ(hash128_of(Value::integer(5)), expect.finish());

  // A string: the variant number, the bytes, 0xFF.
  Hasher s;
  s.write_len(15);
  s.write_str("hi");
  EXPECT_EQ(hash128_of(Value::str("hi")), s.finish());

  // Duration: 8 bytes of seconds, 4 of nanoseconds, 4 zero bytes.
  Hasher d;
  d.write_len(20);
  d.write_u64(3);
  d.write_u32(7);
  d.write_u32(0);
  EXPECT_EQ(hash128_of(Value::duration({3, 7})), d.finish());
}

TEST(Hashing, ContentFeedsItsElementHeaderDataAndSpan) {
  // Lifecycle bits 0, 3 and 63 fit in the inline word, while 70 and 200 need overflow words. The
  // rows cover both forms, with and without a label and a location.
  struct Case {
    std::optional<uint64_t> label;
    std::optional<Location> location;
    std::vector<size_t> lifecycle;
    const char* what;
  } cases[] = {
      {std::nullopt, std::nullopt, {}, "plain"},
      {7, std::nullopt, {}, "labelled"},
      {std::nullopt, Location{{11, 12}}, {0}, "located and prepared"},
      {7, Location{{11, 12}}, {3, 63}, "both, two inline bits"},
      {std::nullopt, std::nullopt, {2, 70, 200}, "overflowing lifecycle"},
  };
  for (const Case& c : cases) {
    Value v = test_content(Value::integer(5), c.label);
    // The header must be unique before it is changed, and the reference is taken afterwards so
    // that it sees the final state.
    ContentHeader* header = make_content_unique(v);
    header->location = c.location;
    for (size_t bit : c.lifecycle) header->lifecycle.insert(bit);
    ContentRef r = v.as_content();
    // Once from the start of a stream and once after a lone byte, so the
    // words fall across the stream's 8-byte blocks.
    for (bool offset : {false, true}) {
      Hasher got, expect;
      if (offset) {
        got.write_u8(1);
        expect.write_u8(1);
      }
      hash_content(got, r);
      // The address of the element's record is part of the stream, so these digests may differ
      // between runs of the program and shouldn't be stored.
      expect.write_u64(reinterpret_cast<uintptr_t>(r.elem));
      // A presence mark precedes each optional value, so a missing label followed by a location
      // can't read like a label alone.
      expect.write_presence(c.label.has_value());
      if (c.label) expect.write_u64(*c.label);
      expect.write_presence(c.location.has_value());
      if (c.location) expect.write_hash(c.location->hash);
      expect.write_u64(header->lifecycle.inline_word());
      // The number of overflow words goes in even when it is zero, which keeps those words apart
      // from the data hash that follows.
      expect.write_len(header->lifecycle.overflow_words().size());
      for (uint64_t w : header->lifecycle.overflow_words()) expect.write_u64(w);
      // The fields enter as one finished digest, which lets the cached cell be reused. Label,
      // location and lifecycle are fed outside it.
      expect.write_hash(content_data_hash(r));
      expect.write_u64(42);
      EXPECT_EQ(got.finish(), expect.finish()) << c.what << (offset ? ", after a byte" : "");
      Hasher dyn;
      if (offset) dyn.write_u8(1);
      hash_content_dyn(static_cast<DynHasher&>(dyn), r);
      EXPECT_EQ(dyn.finish(), expect.finish()) << c.what << ", dynamic";
    }
  }
}

// A list of children feeds its count, then each child as hash_content
// does: across the stream's batches of several children, and past a child
// whose lifecycle overflows.
TEST(Hashing, ContentListFeedsItsCountThenEachChild) {
  // Zero children must still feed the count. Every third child has a label, so neighbours feed
  // different amounts of data, and only the run of 20 gets as far as child 10, whose bit 70
  // overflows.
  for (size_t count : {0, 1, 8, 9, 20}) {
    ContentList list;
    for (size_t i = 0; i < count; ++i) {
      Value child = test_content(Value::integer(static_cast<int64_t>(i)),
                                 i % 3 == 0 ? std::optional<uint64_t>(i) : std::nullopt);
      if (i == 10) make_content_unique(child)->lifecycle.insert(70);
      list.items.push_back(std::move(child));
    }
    Hasher got, expect;
    FieldType<ContentList>::hash(got, list);
    expect.write_u64(count);
    // Hashing the children one by one is the reference here; the list's own hash has to match it
    // however it groups them.
    for (const Value& child : list.items) hash_content(expect, child.as_content());
    EXPECT_EQ(got.finish(), expect.finish()) << count << " children";
  }
}

TEST(Hashing, StreamAndDynamicAgree) {
  // Covers plain, nested and content values. The hue of 370 makes sure both routes wrap it.
  std::vector<Value> values = {
      Value::integer(3),
      Value::version({1, 2}),
      Value::str("text"),
      equal_hash_dict_of({{"a", 1}}),
      equal_hash_args_of({{nullptr, 1}}),
      Value::duration({1, 2}),
      test_content(Value::str("x")),
      equal_hash_color(ColorSpace::Oklch, 0.5f, 0.1f, 370, 1),
      Value::datetime(Datetime::make_datetime(2024, 2, 29, 1, 2, 3)),
  };
  for (const Value& v : values) {
    Hasher a, b;
    hash_value(a, v);
    hash_value_dyn(static_cast<DynHasher&>(b), v);
    EXPECT_EQ(a.finish(), b.finish()) << repr_string(v);
  }
}

TEST(Hashing, CellsAreCachedAndCleared) {
  Value c = test_content(Value::integer(1));
  ContentRef r = c.as_content();
  EXPECT_FALSE(r.header->hash.get().has_value());
  Hash128 first = content_data_hash(r);
  // The first call computed the digest and stored it in the element's cell, which was empty until
  // then.
  EXPECT_EQ(r.header->hash.get(), first);
  // Changing the uniquely held element clears the cell; a new hash follows.
  auto* elem = static_cast<TestElem*>(r.header);
  // Writing through the pointer is allowed only because no other value shares this element. The
  // cast holds because test_content made a TestElem.
  elem->field = Value::integer(2);
  elem->hash.clear();
  EXPECT_NE(content_data_hash(r), first);

  Rc<ByteSource> bytes = byte_vector({1, 2, 3});
  Hasher expect;
  // Bytes feed their length and then their content, with no variant number in front.
  expect.write_len(3);
  expect.write_bytes(bytes->bytes().data(), 3);
  EXPECT_EQ(bytes_hash(*bytes), expect.finish());
}

TEST(Hashing, CanonicalColours) {
  // The grey level 0.3 is copied to the first three places and the alpha 0.9 moves from the second
  // place to the last.
  ColorQuad grey = color_components_normalized({ColorSpace::Luma, {0.3f, 0.9f, 0, 0}});
  EXPECT_EQ(grey.c[0], 0.3f);
  EXPECT_EQ(grey.c[1], 0.3f);
  EXPECT_EQ(grey.c[2], 0.3f);
  EXPECT_EQ(grey.c[3], 0.9f);
  // Hues end up from 0 up to but not including 360: 360 gives 0, -10 gives 350, and 725 loses two
  // turns to give 5.
  EXPECT_EQ(wrap_hue(360), 0);
  EXPECT_EQ(wrap_hue(-10), 350);
  EXPECT_EQ(wrap_hue(725), 5);
}

TEST(Hashing, ColoursAsFourBytes) {
  auto process = [](ColorSpace s, float a, float b, float c, float d) {
    Color col;
    col.process = {s, {a, b, c, d}};
    return col;
  };
  // A spot colour has its tint instead of components here, and the tint fills all four bytes: 0.5
  // becomes 0x80.
  Color spot;
  spot.kind = ColorKind::Spot;
  spot.tint = 0.5;
  const float nan = std::nanf("");
  // The first component is the lowest byte and alpha the highest, as 0x04030201 shows. Values are
  // clamped before scaling, so 1.2 gives 0xff and -0.1 gives 0, and NaN gives 0 too. In that row
  // 0.2 becomes 51, or 0x33, and 0.4 becomes 102, or 0x66.
  const std::pair<Color, uint32_t> cases[] = {
      {process(ColorSpace::Luma, 0.5f, 1, 0, 0), 0xff808080u},  // 127.5 rounds up
      {process(ColorSpace::Rgb, 1.2f, -0.1f, 0, 1), 0xff0000ffu},
      {process(ColorSpace::Rgb, nan, 1, 0.2f, 0.4f), 0x6633ff00u},
      {process(ColorSpace::Rgb, 1.0f / 255, 2.0f / 255, 3.0f / 255, 4.0f / 255), 0x04030201u},
      // The hue is wrapped before it is scaled: 360 reads 0, then clamps.
      {process(ColorSpace::Hsl, 360, 0, 0, 1), 0xff000000u},
      {spot, 0x80808080u},
  };
  for (const auto& [c, want] : cases) EXPECT_EQ(color_to_rgba8(c), want) << std::hex << want;
}
