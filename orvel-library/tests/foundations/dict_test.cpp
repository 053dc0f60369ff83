#include "orvel-library/foundations/dict.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "lambdas.h"
#include "orvel-library/foundations/module.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using ArgList = std::initializer_list<std::pair<const char*, Value>>;

Value abc() {
  OrderedMap<Value> m;
  m.insert("a", vint(1));
  m.insert("b", vint(2));
  m.insert("c", vint(3));
  return make_dict(std::move(m));
}

std::string dict_on(Value self, std::string_view name, ArgList more = {}) {
  return outcome(call_method(dict_type_scope(), name, std::move(self), more));
}

}  // namespace

TEST(DictScope, BindsTheNineMethodsInOrder) {
  std::string names;
  for (const auto& e : dict_type_scope()->bindings) names += e.key.str() + " ";
  EXPECT_EQ(names, "len at insert remove keys values pairs filter map ");
  EXPECT_EQ(dict_type_constructor()->qualified_name, "Dict::construct");
}

TEST(DictMethods, LookupsListingsAndErrors) {
  struct Case {
    Value self;
    const char* name;
    ArgList args;
    const char* expected;
  };
  const Case cases[] = {
      {abc(), "len", {}, "3"},
      {make_dict(), "len", {}, "0"},
      {abc(), "at", {{nullptr, vstr("b")}}, "2"},
      {abc(), "at", {{nullptr, vstr("b")}, {"default", vint(9)}}, "2"},
      {abc(), "at", {{nullptr, vstr("z")}, {"default", vint(9)}}, "9"},
      {abc(), "at", {{nullptr, Value::symbol_single("c")}}, "3"},
      {abc(), "at", {{nullptr, vstr("a\"\n")}},
       "error: dictionary does not contain key \"a\\\"\\n\" and no default value was specified "
       "@100"},
      {abc(), "remove", {{nullptr, vstr("z")}}, "error: dictionary does not contain key \"z\" @100"},
      {abc(), "remove", {{nullptr, vstr("z")}, {"default", Value::none()}}, "none"},
      {abc(), "remove", {{nullptr, vstr("b")}}, "2"},
      {abc(), "at", {{nullptr, vint(1)}}, "error: expected string, found integer @10"},
      {abc(), "at", {}, "error: missing argument: key @100"},
      {abc(), "at", {{nullptr, vstr("b")}, {nullptr, vint(9)}}, "error: unexpected argument @21"},
      {abc(), "at", {{"default", vint(9)}, {nullptr, vstr("z")}}, "9"},
      {abc(), "at", {{"key", vstr("b")}},
       "error: the argument `key` is positional @20 | try removing `key:`"},
      {int_array({}), "at", {{nullptr, vstr("b")}}, "error: expected dictionary, found array @9"},
      {abc(), "insert", {{nullptr, vstr("d")}}, "error: missing argument: value @100"},
      {abc(), "keys", {}, "(\"a\", \"b\", \"c\")"},
      {abc(), "values", {}, "(1, 2, 3)"},
      {abc(), "pairs", {}, "((\"a\", 1), (\"b\", 2), (\"c\", 3))"},
      {make_dict(), "pairs", {}, "()"},
      {int_array({}), "len", {}, "error: expected dictionary, found array @9"},
      {abc(), "keys", {{"x", vint(1)}}, "error: unexpected argument: x @20"},
  };
  for (const Case& c : cases) EXPECT_EQ(dict_on(c.self, c.name, c.args), c.expected) << c.name;
}

// The argument list may hold the only reference to the dictionary: the
// value found must outlive the list (a heap string, so ASan sees a read
// of a freed record). A list shared with the caller is left as it was.
TEST(DictMethods, AtAnswersOutliveTheirList) {
  const std::string text(40, 'x');
  for (bool shared : {false, true}) {
    OrderedMap<Value> m;
    m.insert("k", Value::str(Str(text)));
    Args args(100, {});
    args.push_positional(make_dict(std::move(m)), 9);
    args.push_positional(vstr("k"), 10);
    Args kept = shared ? args : Args();
    EngineContext engine = lambda_engine();
    auto r = call_native(scope_function(dict_type_scope(), "at"), std::move(args), &engine);
    ASSERT_TRUE(r) << shared;
    EXPECT_EQ(r->as_str().view(), text);
    if (shared) {
      EXPECT_EQ(kept.items.size(), 2u);
      // The list's own count on the dictionary went with it, once.
      EXPECT_EQ(kept.items[0].value.as_dict().use_count(), 1);
    }
  }
}

TEST(DictMethods, InsertionKeepsPlacesAndRemovalKeepsOrder) {
  Value d = abc();
  dict_insert(d, "d", vint(4));
  dict_insert(d, "a", vint(10));
  EXPECT_EQ(repr_string(d), "(a: 10, b: 2, c: 3, d: 4)");
  auto removed = dict_remove(d, "b", std::nullopt);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->as_int(), 2);
  EXPECT_EQ(repr_string(d), "(a: 10, c: 3, d: 4)");
  EXPECT_EQ(dict_remove(d, "b", std::nullopt).error().str(),
            "dictionary does not contain key \"b\"");
  EXPECT_EQ(dict_remove(d, "b", vint(0))->as_int(), 0);

  // A shared dictionary is copied first; as a plain function insert only
  // changes its own copy.
  Value shared = d;
  dict_insert(shared, "e", vint(5));
  EXPECT_EQ(repr_string(d), "(a: 10, c: 3, d: 4)");
  EXPECT_EQ(dict_on(d, "insert", {{nullptr, vstr("f")}, {nullptr, vint(6)}}), "none");
  EXPECT_EQ(repr_string(d), "(a: 10, c: 3, d: 4)");
}

TEST(DictMethods, FilterAndMap) {
  Value odd = fn1([](const Value& v) { return Value::boolean(v.as_int() % 2 == 1); });
  EXPECT_EQ(dict_on(abc(), "filter", {{nullptr, odd}}), "(a: 1, c: 3)");
  EXPECT_EQ(dict_on(abc(), "filter", {{nullptr, fn1([](const Value&) { return vint(1); }, 44)}}),
            "error: expected boolean, found integer @44");
  EXPECT_EQ(dict_on(abc(), "map", {{nullptr, fn1([](const Value& v) { return vint(v.as_int() * 2); })}}),
            "(a: 2, b: 4, c: 6)");
  EXPECT_EQ(dict_on(abc(), "map", {{nullptr, vint(1)}}), "error: expected function, found integer @10");
}

TEST(DictConstruct, FromAModule) {
  Scope scope;
  scope_define_value(scope, "zeta", vint(1));
  scope_define_value(scope, "alpha", vstr("x"));
  Value m = new_module("m", std::move(scope));
  EXPECT_EQ(run(*dict_type_constructor(), {{nullptr, m}}), "(zeta: 1, alpha: \"x\")");
  EXPECT_EQ(run(*dict_type_constructor(), {{nullptr, abc()}}),
            "error: expected module, found dictionary @10");
  EXPECT_EQ(run(*dict_type_constructor(), {}), "error: missing argument: value @100");
}

// Keys appended with their hash taken beforehand, given a value or the
// maker of one, are found like inserted ones, in a scanned map and past the
// size where the map starts its index.
TEST(OrderedMapKeys, AppendedKeysAreFoundInOrder) {
  std::vector<HashedKey> keys;
  for (int i = 0; i < 12; ++i) keys.emplace_back("key-" + std::to_string(i));
  OrderedMap<Value> m;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i % 2 == 0)
      m.append_new(keys[i], vint(static_cast<int64_t>(i)));
    else
      m.append_made(keys[i], [&] { return vint(static_cast<int64_t>(i)); });
    for (size_t j = 0; j <= i; ++j) {
      const Value* found = m.find("key-" + std::to_string(j));
      ASSERT_NE(found, nullptr) << i << " " << j;
      EXPECT_EQ(found->as_int(), static_cast<int64_t>(j));
    }
    EXPECT_EQ(m.find("key-" + std::to_string(i + 1)), nullptr);
  }
  EXPECT_FALSE(m.insert("key-3", vint(30)));
  EXPECT_EQ(m.entries()[3].value.as_int(), 30);
  EXPECT_TRUE(m.remove("key-0"));
  EXPECT_EQ(m.find("key-11")->as_int(), 11);
  EXPECT_EQ(m.entries().front().key.view(), "key-1");
}

// Keys of every length up to past the word compares are equal only byte
// for byte: a change at any one place, or one byte more, is another key.
// Each key is a heap buffer of its exact length, so a compare reading past
// it shows under the address sanitizer.
TEST(OrderedMapKeys, KeysAreEqualOnlyByteForByte) {
  using ordered_map_detail::same_key;
  for (size_t n = 0; n <= 24; ++n) {
    std::vector<char> a(n), b(n);
    for (size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<char>('a' + i);
    std::string_view va(a.data(), n), vb(b.data(), n);
    EXPECT_TRUE(same_key(va, vb)) << n;
    for (size_t i = 0; i < n; ++i) {
      b[i] = 'Z';
      EXPECT_FALSE(same_key(va, vb)) << n << " at " << i;
      b[i] = a[i];
    }
    std::vector<char> longer(a);
    longer.push_back('\0');
    EXPECT_FALSE(same_key(va, std::string_view(longer.data(), n + 1))) << n;
  }
}

// A map past the scanned size keeps an index: a copy has an index of its
// own, and a map moved from, whose entries went, indexes afresh.
TEST(OrderedMapKeys, IndexesFollowCopiesAndMoves) {
  auto filled = [](int from, int to) {
    OrderedMap<Value> m;
    for (int i = from; i < to; ++i) m.insert("key-" + std::to_string(i), vint(i));
    return m;
  };
  auto holds = [](const OrderedMap<Value>& m, int from, int to) {
    if (m.size() != static_cast<size_t>(to - from)) return false;
    for (int i = from; i < to; ++i) {
      const Value* found = m.find("key-" + std::to_string(i));
      if (!found || found->as_int() != i) return false;
    }
    return !m.find("key-" + std::to_string(to));
  };
  OrderedMap<Value> m = filled(0, 40);
  OrderedMap<Value> copy(m);
  EXPECT_TRUE(copy.remove("key-39"));
  EXPECT_TRUE(holds(m, 0, 40));
  EXPECT_TRUE(holds(copy, 0, 39));

  OrderedMap<Value> moved(std::move(m));
  EXPECT_TRUE(holds(moved, 0, 40));
  for (int i = 100; i < 112; ++i) m.insert("key-" + std::to_string(i), vint(i));
  EXPECT_TRUE(holds(m, 100, 112));

  OrderedMap<Value> assigned = filled(200, 230);
  assigned = std::move(moved);
  EXPECT_TRUE(holds(assigned, 0, 40));
  EXPECT_EQ(moved.find("key-0"), nullptr);
  for (int i = 300; i < 320; ++i) moved.insert("key-" + std::to_string(i), vint(i));
  EXPECT_TRUE(holds(moved, 300, 320));

  assigned = copy;
  EXPECT_TRUE(holds(assigned, 0, 39));
  EXPECT_TRUE(holds(copy, 0, 39));
}

namespace {

// Values on the heap, so an entry left dangling or freed twice shows under
// the address sanitizer.
Value long_text(int i) { return Value::str(Str("a text too long to be inline #" + std::to_string(i))); }

HashedKey key_of(int i) { return HashedKey("key-" + std::to_string(i)); }

// The number a long text ends with, as "#3".
std::string tag_of(const Value& text) {
  std::string_view view = text.as_str().view();
  return std::string(view.substr(view.find('#')));
}

// The keys and texts of a map, in order, as "key-0=#0 key-1=#1".
std::string listing(const OrderedMap<Value>& m) {
  std::string out;
  for (const auto& e : m) out += (out.empty() ? "" : " ") + e.key.str() + "=" + tag_of(e.value);
  return out;
}

Rc<DictRecord> filled_with_room(int n) {
  Rc<DictRecord> record = DictRecord::with_room(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) record->map.append_made(key_of(i), [&] { return long_text(i); });
  return record;
}

}  // namespace

// A record keeps its first entries in its own allocation; copying it on
// write, growing past its room, and moving the map out while the record is
// freed all leave whole entries behind.
TEST(DictRecordRoom, EntriesOutliveTheRoomTheyLeave) {
  Rc<DictRecord> record = filled_with_room(4);
  const auto* block = reinterpret_cast<const unsigned char*>(record.get());
  const auto* first = reinterpret_cast<const unsigned char*>(record->map.entries().data());
  EXPECT_EQ(first, block + sizeof(DictRecord));
  EXPECT_EQ(listing(record->map), "key-0=#0 key-1=#1 key-2=#2 key-3=#3");

  Rc<DictRecord> shared = record;
  shared.make_mut().map.insert("key-4", long_text(4));
  EXPECT_EQ(listing(record->map), "key-0=#0 key-1=#1 key-2=#2 key-3=#3");
  EXPECT_EQ(listing(shared->map), "key-0=#0 key-1=#1 key-2=#2 key-3=#3 key-4=#4");

  // Past the room and past the size where the index starts.
  for (int i = 4; i < 12; ++i) record->map.append_new(key_of(i), long_text(i));
  EXPECT_EQ(tag_of(*record->map.find("key-11")), "#11");
  EXPECT_TRUE(record->map.remove("key-0"));
  EXPECT_EQ(tag_of(*record->map.take("key-5")), "#5");
  EXPECT_EQ(record->map.size(), 10u);
  EXPECT_EQ(record->map.find("key-5"), nullptr);

  Rc<DictRecord> moved = filled_with_room(3);
  OrderedMap<Value> constructed(std::move(moved->map));
  moved = Rc<DictRecord>();
  EXPECT_EQ(listing(constructed), "key-0=#0 key-1=#1 key-2=#2");

  Rc<DictRecord> assigned_from = filled_with_room(2);
  OrderedMap<Value> assigned;
  assigned.insert("old", long_text(9));
  assigned = std::move(assigned_from->map);
  assigned_from->map.insert("later", long_text(7));  // the moved-from map is usable
  assigned_from = Rc<DictRecord>();
  EXPECT_EQ(listing(assigned), "key-0=#0 key-1=#1");
  EXPECT_EQ(tag_of(*assigned.find("key-1")), "#1");

  Rc<DictRecord> copied_into = DictRecord::with_room(2);
  copied_into->map = constructed;
  EXPECT_EQ(listing(copied_into->map), "key-0=#0 key-1=#1 key-2=#2");
  EXPECT_EQ(listing(constructed), "key-0=#0 key-1=#1 key-2=#2");
}

// Records made in a run share blocks: each holds its entries wherever it is
// freed from, in any order, and the last record of a block frees it (the
// sanitizer reports a block freed early or never). A copy made on write is
// a record of its own, and records past the count or a run left unfinished
// leave nothing behind.
TEST(DictRecordRun, RecordsOutliveTheirNeighboursAndTheRun) {
  constexpr int kCount = 70;  // several blocks, the last part full
  std::vector<Rc<DictRecord>> records;
  {
    DictRecordRun run(3, kCount);
    for (int i = 0; i < kCount; ++i) {
      Rc<DictRecord> record = run.next();
      EXPECT_EQ(record.use_count(), 1);
      for (int k = 0; k < 3; ++k)
        record->map.append_made(key_of(k), [&] { return long_text(i * 10 + k); });
      records.push_back(std::move(record));
    }
    Rc<DictRecord> extra = run.next();
    extra->map.append_new(key_of(0), long_text(1));
    EXPECT_EQ(listing(extra->map), "key-0=#1");
  }
  Rc<DictRecord> kept = records[33];
  Rc<DictRecord> copied = records[34];
  copied.make_mut().map.insert("key-3", long_text(3));
  records[35]->map.append_new(key_of(3), long_text(4));  // grows out of its room
  for (size_t i = 0; i < records.size(); i += 2) records[i] = Rc<DictRecord>();
  for (size_t i = records.size(); i-- > 0;) records[i] = Rc<DictRecord>();
  EXPECT_EQ(listing(kept->map), "key-0=#330 key-1=#331 key-2=#332");
  EXPECT_EQ(listing(copied->map), "key-0=#340 key-1=#341 key-2=#342 key-3=#3");

  DictRecordRun unfinished(2, 40);
  Rc<DictRecord> first = unfinished.next();
  first->map.append_new(key_of(0), long_text(0));
  EXPECT_EQ(listing(first->map), "key-0=#0");
}

// Records of one run freed on several threads at once, each thread in its
// own order across the blocks, while some are kept: every block stays while
// any of its records does and goes with the last (the sanitizer reports a
// block freed early, twice or never, also one a thread still counted when
// it ended).
TEST(DictRecordRun, RecordsFreedOnManyThreadsFreeEachBlockOnce) {
  constexpr int kCount = 200, kThreads = 4;
  std::vector<Rc<DictRecord>> records;
  {
    DictRecordRun run(2, kCount);
    for (int i = 0; i < kCount; ++i) {
      Rc<DictRecord> record = run.next();
      record->map.append_made(key_of(0), [&] { return long_text(i); });
      records.push_back(std::move(record));
    }
  }
  std::vector<Rc<DictRecord>> kept{records[5], records[70], records[199]};
  std::vector<std::vector<Rc<DictRecord>>> shares(kThreads);
  for (int i = 0; i < kCount; ++i)
    shares[static_cast<size_t>(i % kThreads)].push_back(records[static_cast<size_t>(i)]);
  records.clear();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&share = shares[static_cast<size_t>(t)], t] {
      // Every other thread frees its share from the end.
      if (t % 2) std::reverse(share.begin(), share.end());
      for (auto& record : share) record = Rc<DictRecord>();
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(listing(kept[0]->map), "key-0=#5");
  EXPECT_EQ(listing(kept[1]->map), "key-0=#70");
  EXPECT_EQ(listing(kept[2]->map), "key-0=#199");
  kept[1] = Rc<DictRecord>();
  EXPECT_EQ(listing(kept[2]->map), "key-0=#199");
}
