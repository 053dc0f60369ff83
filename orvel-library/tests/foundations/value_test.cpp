#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "orvel-library/foundations/array.h"
#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/dict.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/ops.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/repr.h"

using namespace orvel::library;

namespace {

struct Closure : ClosureRecord {
  std::optional<std::string_view> name() const override { return "f"; }
  Hash128 compute_hash() const override { return {1, 2}; }
};

}  // namespace

TEST(Value, SizeAndTypes) {
  static_assert(sizeof(Value) == 32);
  EXPECT_EQ(type_of_value(Value::module(Str("m"), make_rc<ModuleRecord>())).name(), "module");
  EXPECT_EQ(type_of_value(Value::module(std::nullopt, make_rc<ModuleRecord>())).name(), "module");
  EXPECT_EQ(type_of_value(Value::relative({})).long_name(), "relative length");
  EXPECT_EQ(type_of_value(Value::integer(1)).title(), "Integer");
}

TEST(Value, CopiesShareAndReleaseCounts) {
  // Arrays: copying adds one count; releasing the last copy releases the
  // inner arrays in turn.
  Value inner = make_array({Value::str("a long text that lives out of line")});
  Value outer = make_array({inner});
  EXPECT_EQ(inner.as_array().is_unique(), false);
  {
    Value copy = outer;
    EXPECT_TRUE(copy.as_array().shares_with(outer.as_array()));
  }
  EXPECT_TRUE(outer.as_array().is_unique());
  outer = Value();
  EXPECT_TRUE(inner.as_array().is_unique());

  // Native functions copy as bits; closures add one count.
  auto closure = make_rc<Closure>();
  Value f = Value::func_closure(Rc<ClosureRecord>(closure), 9);
  EXPECT_EQ(closure.use_count(), 2);
  Value g = f;
  EXPECT_EQ(closure.use_count(), 3);
  EXPECT_EQ(repr_string(g), "f");
  EXPECT_TRUE(value_equal(f, g));

  // The empty string and the empty array copy without any buffer.
  Value e = Value::str("");
  Value e2 = e;
  EXPECT_TRUE(e2.as_str().is_inline());
  Value ea = make_array({});
  Value ea2 = ea;
  EXPECT_TRUE(ea2.as_array().is_unique());
}

// A dictionary freed with the last of its holders releases each child
// exactly once, whichever way its record was made; one still shared by a
// copy frees nothing (ASan sees a child freed too early or twice).
TEST(Value, DictionariesReleaseTheirChildrenOnce) {
  DictRecordRun run(4, 2);
  const std::vector<std::pair<const char*, std::function<Rc<DictRecord>()>>> makers = {
      {"plain", [] { return make_rc<DictRecord>(); }},
      {"with room", [] { return DictRecord::with_room(4); }},
      {"from a run", [&run] { return run.next(); }},
  };
  for (const auto& [how, make] : makers) {
    SCOPED_TRACE(how);
    Value child_dict = make_dict();
    dict_insert(child_dict, Str("k"), Value::str("a text long enough to live on the heap"));
    Value child_array = make_array({Value::str("another text that lives on the heap"), child_dict});
    Rc<DictRecord> record = make();
    record->map.insert(Str("n"), Value::integer(1));
    record->map.insert(Str("d"), child_dict);
    record->map.insert(Str("a"), child_array);
    record->map.insert(Str("e"), make_array({}));
    Value outer = Value::dict(std::move(record));
    Value copy = outer;
    outer = Value();  // still held by the copy: no child let go
    EXPECT_EQ(child_dict.as_dict().use_count(), 3);
    EXPECT_EQ(copy.as_dict()->map.find("a")->as_array().size(), 2u);
    copy = Value();
    EXPECT_EQ(child_dict.as_dict().use_count(), 2);  // the array's copy is left
    EXPECT_TRUE(child_array.as_array().is_unique());
    EXPECT_EQ(child_dict.as_dict()->map.find("k")->as_str().view(),
              "a text long enough to live on the heap");
  }
}

// An array of numbers frees its storage without visiting its items; one
// that took a counted item by any way in still releases that item once, as
// do the arrays made from it.
TEST(Value, ArraysOfNumbersReleaseACountedItemTheyTake) {
  struct Case {
    const char* way;
    Value (*add)(Value numbers, const Value& child);
  } cases[] = {
      {"push", [](Value numbers, const Value& child) {
         numbers.array_mut().push_back(child);
         return numbers;
       }},
      {"emplaced, then written", [](Value numbers, const Value& child) {
         numbers.array_mut().emplace_back() = child;
         return numbers;
       }},
      {"insert", [](Value numbers, const Value& child) {
         EXPECT_TRUE(array_insert(numbers.array_mut(), -1, child));
         return numbers;
       }},
      {"concat", [](Value numbers, const Value& child) {
         return *join_values(std::move(numbers), make_array({Value::integer(9), child}));
       }},
      {"concat onto it", [](Value numbers, const Value& child) {
         return *join_values(make_array({child}), std::move(numbers));
       }},
      {"repeat", [](Value numbers, const Value& child) {
         numbers.array_mut().push_back(child);
         return *repeat_array(numbers.as_array(), 3);
       }},
      {"copies", [](Value numbers, const Value& child) {
         Value::append_copies(numbers.array_mut(), child, 4);
         return numbers;
       }},
      {"replaced in place", [](Value numbers, const Value& child) {
         numbers.array_mut().make_mut()[1] = child;
         return numbers;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    Value child = make_dict();
    dict_insert(child, Str("k"), Value::str("a text long enough to live on the heap"));
    {
      Value numbers = make_array({Value::integer(1), Value::float_(2.5), Value::boolean(true)});
      Value held = numbers;  // another holder: the change copies the numbers
      Value taken = c.add(std::move(numbers), child);
      EXPECT_GT(child.as_dict().use_count(), 1);
      EXPECT_EQ(held.as_array().size(), 3u);
    }
    EXPECT_EQ(child.as_dict().use_count(), 1);
  }
}

TEST(Value, ModuleCopyKeepsName) {
  auto rec = make_rc<ModuleRecord>();
  Value m = Value::module(Str("a-module-with-a-long-name"), rec);
  Value copy = m;
  EXPECT_TRUE(copy.module_has_name());
  EXPECT_EQ(copy.module_name(), "a-module-with-a-long-name");
  EXPECT_EQ(rec.use_count(), 3);
}

TEST(Value, SharedAcrossThreads) {
  // Values shared by eight threads while they clone and release them.
  Value shared = make_array({Value::str("a string long enough for a buffer"),
                             make_array({Value::integer(1), Value::version({1, 2})}),
                             bytes_of_vector({})});
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&shared] {
      for (int i = 0; i < 2000; ++i) {
        Value copy = shared;
        Value item = copy.as_array()[i % 3];
        Value again = item;
        (void)hash128_of(again);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_TRUE(shared.as_array().is_unique());
}

// A result of a value is a value's size: the error sits behind a head no
// value has. Counted values and texts on either side survive copies, moves
// and overwrites exactly once (ASan sees a doubled or lost release).
TEST(Value, ResultsHoldTheirErrorInTheValuesRoom) {
  static_assert(sizeof(HintedResult<Value>) == sizeof(Value));
  static_assert(sizeof(SourceResult<Value>) == sizeof(Value));
  Value array = make_array({Value::str("a long text that lives out of line")});
  for (const Value& v : {Value::none(), Value::integer(-1), array,
                         Value::str("another text long enough for the heap")}) {
    HintedResult<Value> good = v;
    HintedResult<Value> bad = support::err(hinted("it failed", "try this"));
    ASSERT_TRUE(good.ok());
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(value_equal(*good, v));
    HintedResult<Value> copy = bad;
    copy = good;
    EXPECT_TRUE(value_equal(*copy, v));
    good = std::move(bad);
    ASSERT_FALSE(good.ok());
    EXPECT_EQ(good.error()[1], "try this");
    Value back = std::move(copy).value();
    EXPECT_TRUE(value_equal(back, v));
  }
  EXPECT_TRUE(array.as_array().is_unique());
}

TEST(Diagnostics, HintedErrorAt) {
  DiagList one = hinted_error_at(5, hinted("only a message"));
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].message, "only a message");
  EXPECT_TRUE(one[0].hints.empty());
  EXPECT_EQ(one[0].sub_range, 0u);
  EXPECT_EQ(one[0].span, 5u);

  HintedMessage three;
  three.push_back("msg");
  three.push_back("first hint");
  three.push_back("second hint");
  HintedMessage other = three;  // another holder keeps its texts
  DiagList d = hinted_error_at(7, three);
  ASSERT_EQ(d[0].hints.size(), 2u);
  EXPECT_EQ(d[0].hints[0].text, "first hint");
  EXPECT_EQ(d[0].hints[1].text, "second hint");
  EXPECT_EQ(d[0].hints[1].span, kDetachedSpan);
  EXPECT_EQ(other[0], "msg");
  EXPECT_EQ(other[2], "second hint");

  Diagnostic more = add_hints_to_diagnostic(d[0], {Str("third")});
  ASSERT_EQ(more.hints.size(), 3u);
  EXPECT_EQ(more.hints[2].text, "third");
  EXPECT_EQ(d[0].hints.size(), 2u);
}

#ifndef NDEBUG
// Reading a variant as another is a caller's bug; builds with checks say so.
TEST(Value, AccessorsCheckTheVariant) {
  Value number = Value::integer(3);
  Value text = Value::str(Str("a heap string, longer than the inline form"));
  EXPECT_THROW((void)number.as_str(), support::InvariantFailure);
  EXPECT_THROW((void)number.as_array(), support::InvariantFailure);
  EXPECT_THROW((void)text.as_int(), support::InvariantFailure);
  EXPECT_THROW((void)text.as_func(), support::InvariantFailure);
  EXPECT_THROW((void)make_array({}).as_dict(), support::InvariantFailure);
  EXPECT_EQ(number.as_int(), 3);
  EXPECT_EQ(text.as_str().size(), 42u);
}
#endif
