/*
 * Pins down how library values are read and changed in place: arrays by index, dictionaries by
 * key, version parts by name. Smaller tests cover putting a receiver in front of call arguments,
 * making a symbol from a character and finding the scope behind a value. The mutable routines hand
 * back a pointer into the container, so the tests write through it and then look at a second value
 * that shared the storage. Many results pass through access_text, which turns success and failure
 * alike into one string to compare.
 */
#include "orvel-library/foundations/access.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/int.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/repr.h"
#include "value_makers.h"

namespace orvel::library {
namespace {

using orvel::library::testing::I;
Value three() { return make_array({I(1), I(2), I(3)}); }

// Joins the error and its hints with " | ", so one string checks both. A `Value*` result is
// dereferenced twice, once for the result and once for the pointer; numbers go through
// std::to_string.
template <class T>
std::string access_text(const HintedResult<T>& r) {
  if (!r) {
    std::string out = "error: " + r.error()[0].str();
    for (size_t i = 1; i < r.error().size(); ++i) out += " | " + r.error()[i].str();
    return out;
  }
  if constexpr (std::is_same_v<T, Value*>) {
    return repr_string(**r);
  } else if constexpr (std::is_same_v<T, Value>) {
    return repr_string(*r);
  } else {
    return std::to_string(*r);
  }
}

TEST(Access, ArrayIndices) {
  // The smallest int64_t has no positive counterpart, so code that negated the index to count from
  // the end would overflow here.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    int64_t index;
    const char* want;
  } cases[] = {
      {0, "1"},
      {2, "3"},
      {-1, "3"},
      {-3, "1"},
      {-4, "error: array index out of bounds (index: -4, len: 3)"},
      {3, "error: array index out of bounds (index: 3, len: 3)"},
      {kMin, "error: array index out of bounds (index: -9223372036854775808, len: 3)"},
  };
  for (const Case& c : cases) {
    Value a = three();
    EXPECT_EQ(access_text(array_at_mut(a, c.index)), c.want) << c.index;
  }
}

TEST(Access, ArrayWritesAreCopyOnWriteAfterTheBoundsCheck) {
  Value a = three();
  Value shared = a;
  ASSERT_FALSE(array_at_mut(a, 3));
  EXPECT_TRUE(a.as_array().shares_with(shared.as_array()));  // a failure copies nothing
  **array_at_mut(a, -1) = I(9);
  EXPECT_EQ(repr_string(a), "(1, 2, 9)");
  EXPECT_EQ(repr_string(shared), "(1, 2, 3)");
}

TEST(Access, ArrayRemove) {
  Value a = three();
  Value shared = a;
  // Index -3 in three items is 3 - 3 = 0, the front. `shared` still holds the old storage, so the
  // removal has to work on a copy.
  EXPECT_EQ(access_text(array_remove_at(a, -3, I(7))), "1");  // the default is dropped
  EXPECT_EQ(repr_string(a), "(2, 3)");
  EXPECT_EQ(repr_string(shared), "(1, 2, 3)");
  // Two items are left, so index 2 is one past the end: the default comes back and the array keeps
  // its items.
  EXPECT_EQ(access_text(array_remove_at(a, 2, I(7))), "7");
  EXPECT_EQ(repr_string(a), "(2, 3)");
  Value empty = make_array({});
  EXPECT_EQ(access_text(array_remove_at(empty, 0, Value::str("d"))), "\"d\"");
  EXPECT_EQ(access_text(array_remove_at(empty, 0, std::nullopt)),
            "error: array index out of bounds (index: 0, len: 0) and no default value was "
            "specified");
}

TEST(Access, DictionaryEntries) {
  OrderedMap<Value> map;
  map.insert("a", I(1));
  Value d = make_dict(map);
  Value shared = d;
  **dict_at_mut(d, "a") = I(2);
  EXPECT_EQ(repr_string(d), "(a: 2)");
  EXPECT_EQ(repr_string(shared), "(a: 1)");
  // Taken after the write above, so `d` shares its storage again and a later difference in
  // pointers must come from the failed lookup.
  Value other = d;
  EXPECT_EQ(access_text(dict_at_mut(d, "b\"c")),
            "error: dictionary does not contain key \"b\\\"c\" | use `insert` to add or update "
            "values");
  // Made unique before the search, found or not.
  EXPECT_NE(d.as_dict().get(), other.as_dict().get());
}

TEST(Access, VersionFields) {
  auto version = [](std::initializer_list<uint32_t> parts) {
    EcoVec<uint32_t> v;
    for (uint32_t p : parts) v.push_back(p);
    return v;
  };
  EXPECT_EQ(access_text(version_field(version({1, 2}), "minor")), "2");
  EXPECT_EQ(access_text(version_field(version({1, 2}), "patch")), "error: unknown version component");
  EXPECT_EQ(access_text(version_field(version({7}), "major")), "7");
  EXPECT_EQ(access_text(version_field(version({7}), "minor")), "error: unknown version component");
  EXPECT_EQ(access_text(version_field(version({1, 2, 3, 4}), "patch")), "3");
  // The largest uint32_t: a detour through a signed 32-bit type would show up as a negative
  // number.
  EXPECT_EQ(access_text(version_field(version({4294967295u}), "major")), "4294967295");
  EXPECT_EQ(access_text(version_field(version({1, 2, 3}), "build")), "error: unknown version component");
}

TEST(Access, ReceiverGoesFirst) {
  Args args(50, {});
  args.push_positional(I(2), 60);
  // The 40 becomes the value span of the new argument, while its own span is the 50 that `args`
  // was made with.
  args_push_front(args, 40, I(1));
  ASSERT_EQ(args.items.size(), 2u);
  EXPECT_EQ(args.items[0].value.as_int(), 1);
  EXPECT_FALSE(args.items[0].name.has_value());
  EXPECT_EQ(args.items[0].value_span, 40u);
  EXPECT_EQ(args.items[0].span, 50u);
  EXPECT_EQ(args.items[1].value.as_int(), 2);
}

TEST(Access, SymbolsFromCharacters) {
  // One text for each UTF-8 length, from one byte to four.
  for (const char* text : {"a", "é", "€", "😀"}) {
    std::u32string wide;
    std::string_view s(text);
    char32_t c = 0;
    // Decode the one scalar by hand: the test must not share the encoder.
    auto b0 = static_cast<unsigned char>(s[0]);
    if (s.size() == 1) c = b0;
    // For "é", bytes C3 A9, this gives 3 << 6 | 0x29 = 0xE9. The 0x3F mask also drops the high
    // bits that a signed char gains when widened.
    if (s.size() == 2) c = (b0 & 0x1F) << 6 | (s[1] & 0x3F);
    if (s.size() == 3) c = (b0 & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F);
    if (s.size() == 4) c = (b0 & 0x07) << 18 | (s[1] & 0x3F) << 12 | (s[2] & 0x3F) << 6 | (s[3] & 0x3F);
    Value sym = symbol_from_char(c);
    ASSERT_TRUE(sym.is(ValueKind::Symbol));
    EXPECT_EQ(symbol_resolve_text(sym), text);
  }
}

TEST(Access, ScopesOfFunctionsTypesAndModules) {
  Scope inner;
  scope_define_value(inner, "x", I(1));
  Value module = new_module("m", std::move(inner));
  // Scopes are compared by address, so a copy with equal contents would fail. `inner` was moved
  // from, hence the look inside the module.
  EXPECT_EQ(value_scope(module), &module.as_module()->scope);

  Value int_type = Value::type(Type{&type_record_of(ValueKind::Int)});
  EXPECT_EQ(value_scope(int_type), type_record_of(ValueKind::Int).scope());
  EXPECT_EQ(value_scope(Value::type(Type{&type_record_of(ValueKind::None)})), nullptr);

  const FunctionRecord& native = *int_type_constructor();
  Value f = Value::func_native(&native);
  EXPECT_EQ(func_scope(f), &native.scope());
  auto with = make_rc<WithRecord>();
  with->func = f;
  with->args = Args().into_value();
  // Two layers of bound arguments around one native function: the lookup has to unwrap both to
  // reach its scope.
  auto twice = make_rc<WithRecord>();
  twice->func = Value::func_with(with, kDetachedSpan);
  twice->args = Args().into_value();
  EXPECT_EQ(value_scope(Value::func_with(twice, kDetachedSpan)), &native.scope());
  EXPECT_EQ(func_scope(Value::func_plugin(make_rc<PluginFuncRecord>(), kDetachedSpan)), nullptr);
  EXPECT_EQ(value_scope(I(1)), nullptr);
}

}  // namespace
}  // namespace orvel::library
