/*
 * Runs the array type's scope methods, its constructor and the range function the way a script
 * call would, and compares the printed outcome. Most checks go through array_on, which looks a
 * method up by name, passes the receiver and arguments and gives back the result or the error as
 * text. Errors end in "@" and a span, which shows what was blamed: 9 is the receiver, 10 + i the
 * value of argument i, 20 + i that whole argument and 100 the call. Some tests call the routines
 * directly or keep a second holder of the storage, to see when an array is changed in place and
 * when it is copied.
 */
#include "orvel-library/foundations/array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "lambdas.h"
#include "orvel-library/foundations/equal.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using ArgList = std::initializer_list<std::pair<const char*, Value>>;

// `self` is taken by value, so a receiver that the caller also keeps is shared during the call,
// and changes made by the method do not reach the caller's copy.
std::string array_on(Value self, std::string_view name, ArgList more = {}) {
  return outcome(call_method(array_type_scope(), name, std::move(self), more));
}

// A method called on `self` with `args`, and its outcome.
struct ArrayCase {
  // `args` is an initializer_list and does not own its elements. The tables that use this type are
  // local arrays initialised in one declaration, which keeps the argument lists alive until the
  // loop is done.
  Value self;
  const char* name;
  ArgList args;
  const char* expected;
};

Value one_two_three() { return int_array({1, 2, 3}); }

// `n` is captured by value because the returned callback outlives this function's parameter.
Value is_greater_than(int64_t n) {
  return fn1([n](const Value& x) { return Value::boolean(x.as_int() > n); });
}
Value plus() { return fn2([](const Value& a, const Value& b) { return vint(a.as_int() + b.as_int()); }); }

}  // namespace

TEST(ArrayScope, BindsTheMethodsInOrder) {
  std::string names;
  // A space follows each key, which is why the expected text ends in one too. Reordering the
  // bindings or adding one changes this string.
  for (const auto& e : array_type_scope()->bindings) names += e.key.str() + " ";
  EXPECT_EQ(names,
            "len first last at push pop insert remove slice contains find position range filter "
            "map enumerate zip fold sum product any all flatten rev split join intersperse chunks "
            "windows sorted dedup to-dict reduce ");
  const FunctionRecord& slice = scope_function(array_type_scope(), "slice");
  ASSERT_EQ(slice.params().size(), 4u);
  // The receiver counts as parameter 0, so `count`, the last of the four, sits at index 3.
  EXPECT_EQ(slice.params()[0].qualified_name, "Array::slice::self_");
  EXPECT_EQ(slice.params()[3].qualified_name, "Array::slice::count");
  const FunctionRecord& range = array_range();
  ASSERT_EQ(range.params().size(), 4u);
  EXPECT_EQ(range.params()[1].name, "end");
  EXPECT_TRUE(range.params()[1].required);
  // The script name has a hyphen, the qualified name an underscore.
  EXPECT_EQ(scope_function(array_type_scope(), "to-dict").qualified_name, "Array::to_dict");
}

TEST(ArrayAccess, ReadsByPosition) {
  // Negative positions count from the end: with three items -1 is 3 - 1 = 2 and -3 is 0, while -4
  // falls outside. A default is used when the position is missing and ignored otherwise, and when
  // it is given twice the last one wins, so 3 beats 2. `contains` uses value equality, under which
  // 2 equals 2.0 but not "2". Inserting at 3 into two items fails because position 2 is the last
  // one that can be inserted at.
  const ArrayCase cases[] = {
      {one_two_three(), "len", {}, "3"},
      {one_two_three(), "at", {{nullptr, vint(-1)}}, "3"},
      {one_two_three(), "at", {{nullptr, vint(-3)}}, "1"},
      {one_two_three(), "at", {{nullptr, vint(-4)}},
       "error: array index out of bounds (index: -4, len: 3) and no default value was specified "
       "@100"},
      {one_two_three(), "at", {{nullptr, vint(INT64_MIN)}},
       "error: array index out of bounds (index: -9223372036854775808, len: 3) and no default "
       "value was specified @100"},
      {one_two_three(), "at", {{nullptr, vint(3)}, {"default", vint(0)}}, "0"},
      {one_two_three(), "at", {{nullptr, vint(0)}, {"default", vint(0)}}, "1"},
      {one_two_three(), "at", {{nullptr, vint(9)}, {"default", vint(2)}, {"default", vint(3)}}, "3"},
      {one_two_three(), "at", {{nullptr, Value::float_(1.0)}}, "error: expected integer, found float @10"},
      {one_two_three(), "at", {}, "error: missing argument: index @100"},
      {int_array({}), "first", {}, "error: array is empty @100"},
      {int_array({}), "first", {{"default", vint(5)}}, "5"},
      {int_array({7}), "last", {{"default", vint(5)}}, "7"},
      {int_array({}), "pop", {}, "error: array is empty @100"},
      {one_two_three(), "pop", {}, "3"},
      {one_two_three(), "push", {{nullptr, vint(4)}}, "none"},
      {int_array({1, 2}), "contains", {{nullptr, Value::float_(2.0)}}, "true"},
      {int_array({1, 2}), "contains", {{nullptr, vstr("2")}}, "false"},
      {int_array({1, 2}), "insert", {{nullptr, vint(3)}, {nullptr, vint(9)}},
       "error: array index out of bounds (index: 3, len: 2) @100"},
      {one_two_three(), "remove", {{nullptr, vint(-1)}}, "3"},
      {one_two_three(), "remove", {{nullptr, vint(5)}, {"default", Value::none()}}, "none"},
      {one_two_three(), "remove", {{nullptr, vint(5)}},
       "error: array index out of bounds (index: 5, len: 3) and no default value was specified "
       "@100"},
      {vint(1), "len", {}, "error: expected array, found integer @9"},
      {one_two_three(), "len", {{nullptr, vint(1)}}, "error: unexpected argument @20"},
  };
  // The receiver is printed on a failure because several rows share a method name.
  for (const ArrayCase& c : cases)
    EXPECT_EQ(array_on(c.self, c.name, c.args), c.expected) << c.name << " on " << repr_string(c.self);
}

TEST(ArrayAccess, SlicesByTheSliceRule) {
  // Hides the outer ArrayCase inside this test: the receiver and the method are the same for the
  // whole table, so a row needs just arguments and outcome.
  struct ArrayCase {
    ArgList args;
    const char* expected;
  };
  // A start equal to the length is allowed and gives an empty slice; 4 is past it and fails. An
  // end before the start is empty too, not an error. `count` is turned into an end: 1 + 5 = 6 is
  // out of bounds, and 2 - 1 = 1 lies before the start, so the slice is empty. An `end` of none
  // counts as not given, which is why it may stand next to `count`.
  const ArrayCase cases[] = {
      {{{nullptr, vint(1)}}, "(2, 3)"},
      {{{nullptr, vint(-2)}}, "(2, 3)"},
      {{{nullptr, vint(1)}, {nullptr, vint(-1)}}, "(2,)"},
      {{{nullptr, vint(3)}}, "()"},
      {{{nullptr, vint(4)}}, "error: array index out of bounds (index: 4, len: 3) @100"},
      {{{nullptr, vint(2)}, {nullptr, vint(1)}}, "()"},
      {{{nullptr, vint(0)}, {"count", vint(2)}}, "(1, 2)"},
      {{{nullptr, vint(1)}, {"count", vint(5)}},
       "error: array index out of bounds (index: 6, len: 3) @100"},
      {{{nullptr, vint(2)}, {"count", vint(-1)}}, "()"},
      {{{nullptr, vint(0)}, {nullptr, vint(2)}, {"count", vint(1)}},
       "error: `end` and `count` are mutually exclusive @100"},
      {{{nullptr, vint(0)}, {nullptr, Value::none()}, {"count", vint(1)}}, "(1,)"},
      // start + count beyond the 64-bit range saturates instead of wrapping.
      {{{nullptr, vint(2)}, {"count", vint(INT64_MAX - 1)}},
       "error: array index out of bounds (index: 9223372036854775807, len: 3) @100"},
      {{{nullptr, vint(-3)}, {"count", vint(INT64_MIN)}},
       "error: array index out of bounds (index: -9223372036854775808, len: 3) @100"},
  };
  for (const ArrayCase& c : cases) EXPECT_EQ(array_on(one_two_three(), "slice", c.args), c.expected);
}

TEST(ArrayAccess, InsertionAndRemovalRoutines) {
  EcoVec<Value> items = int_array({1, 2}).as_array();
  // With two items -1 means position 1, so 9 lands before the last item rather than after it.
  // Position 3 below equals the new length and appends.
  ASSERT_TRUE(array_insert(items, -1, vint(9)));
  EXPECT_EQ(repr_string(Value::array(items)), "(1, 9, 2)");
  ASSERT_TRUE(array_insert(items, 3, vint(4)));
  EXPECT_EQ(repr_string(Value::array(items)), "(1, 9, 2, 4)");
  // -5 + 4 = -1 is still below zero, so the position is refused.
  EXPECT_EQ(array_insert(items, -5, vint(0)).error().str(),
            "array index out of bounds (index: -5, len: 4)");
  // -4 + 4 = 0 takes the front item. That leaves three, so the next removal at 3 is out of bounds
  // and must leave the array as it was.
  EXPECT_EQ(array_remove(items, -4, std::nullopt)->as_int(), 1);
  EXPECT_EQ(array_remove(items, 3, std::nullopt).error().str(),
            "array index out of bounds (index: 3, len: 3) and no default value was specified");
  EXPECT_EQ(repr_string(Value::array(items)), "(9, 2, 4)");

  // As plain functions the methods change only their own copy.
  Value held = int_array({1, 2});
  EXPECT_EQ(array_on(held, "insert", {{nullptr, vint(0)}, {nullptr, vint(5)}}), "none");
  EXPECT_EQ(array_on(held, "pop", {}), "2");
  EXPECT_EQ(repr_string(held), "(1, 2)");
}

TEST(ArrayConstruct, FromArraysBytesAndVersions) {
  const FunctionRecord& array = *array_type_constructor();
  // Bytes become their numeric values: "a" is 97 and "b" is 98.
  EXPECT_EQ(run(array, {{nullptr, bytes_of_str("ab")}}), "(97, 98)");
  EXPECT_EQ(run(array, {{nullptr, Value::version(EcoVec<uint32_t>{1, 2})}}), "(1, 2)");
  EXPECT_EQ(run(array, {{nullptr, one_two_three()}}), "(1, 2, 3)");
  EXPECT_EQ(run(array, {{nullptr, vstr("ab")}}),
            "error: expected array, bytes, or version, found string @10");
  // An array is returned as it is, but leftover arguments are still refused; 21 is the span of the
  // second argument.
  EXPECT_EQ(run(array, {{nullptr, one_two_three()}, {"extra", vint(1)}}),
            "error: unexpected argument: extra @21");
}

TEST(ArrayIteration, CallbacksAndPredicates) {
  int calls = 0;
  // True for 1 and false for 2, so `all` over (1, 2, 3) is settled after two calls. The counter
  // proves that the third item is not visited.
  Value counted = fn1([&](const Value& x) {
    ++calls;
    return Value::boolean(x.as_int() < 2);
  });
  EXPECT_EQ(array_on(one_two_three(), "all", {{nullptr, counted}}), "false");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(array_on(one_two_three(), "any", {{nullptr, is_greater_than(1)}}), "true");
  EXPECT_EQ(array_on(int_array({}), "all", {{nullptr, counted}}), "true");
  EXPECT_EQ(array_on(int_array({}), "any", {{nullptr, counted}}), "false");
  // Still 2: on an empty array `all` is true and `any` is false without asking the callback.
  EXPECT_EQ(calls, 2);

  // The 77 is the span given to the callback itself. A wrong answer type is reported there, not at
  // the argument or at the call.
  Value answers_one = fn1([](const Value&) { return vint(1); }, 77);
  for (const char* name : {"filter", "position", "find", "all", "any"})
    EXPECT_EQ(array_on(int_array({1, 2}), name, {{nullptr, answers_one}}),
              "error: expected boolean, found integer @77")
        << name;

  EXPECT_EQ(array_on(int_array({1, 7, 4}), "position", {{nullptr, is_greater_than(5)}}), "1");
  EXPECT_EQ(array_on(int_array({1, 7, 4}), "find", {{nullptr, is_greater_than(5)}}), "7");
  EXPECT_EQ(array_on(int_array({1, 7, 4}), "find", {{nullptr, is_greater_than(9)}}), "none");
  EXPECT_EQ(array_on(int_array({1, 7, 4}), "filter", {{nullptr, is_greater_than(3)}}), "(7, 4)");
  // 0 + 1 + 2 + 3 = 6. With no items, as below, the initial value comes back untouched.
  EXPECT_EQ(array_on(one_two_three(), "fold", {{nullptr, vint(0)}, {nullptr, plus()}}), "6");
  EXPECT_EQ(array_on(int_array({}), "fold", {{nullptr, vint(5)}, {nullptr, plus()}}), "5");
  EXPECT_EQ(array_on(one_two_three(), "map",
               {{nullptr, fn1([](const Value& x) { return vint(x.as_int() * 10); })}}),
            "(10, 20, 30)");

  // A failing callback ends the walk: the third item is never visited.
  std::vector<int64_t> seen;
  // Built from the raw arguments because it has to return an error at a chosen span. Each visited
  // item is recorded before the failure, so 2 appears in `seen` although its call fails.
  Value fails_at_two = lambda([&](Args& a) -> SourceResult<Value> {
    seen.push_back(a.items[0].value.as_int());
    if (a.items[0].value.as_int() == 2) return support::err(error_at(5, "boom"));
    return a.items[0].value;
  });
  EXPECT_EQ(array_on(one_two_three(), "map", {{nullptr, fails_at_two}}), "error: boom @5");
  EXPECT_EQ(seen, (std::vector<int64_t>{1, 2}));
}

TEST(ArrayIteration, MapOnAUniqueArrayReusesItsStorage) {
  Value self = int_array({1, 2, 3});
  // Taken before `self` is moved away. The address stays comparable because moving hands over the
  // same storage.
  const Value* storage = self.as_array().data();
  Args args = make_args({{nullptr, fn1([](const Value& x) { return vint(x.as_int() + 1); })}});
  // The receiver goes in as the first argument and by move. A copy would leave a second holder,
  // and `map` could then not overwrite the items in place.
  args.items.insert(0, Arg{std::nullopt, std::move(self), 9, 9});
  EngineContext engine = lambda_engine();
  auto r = call_native(scope_function(array_type_scope(), "map"), std::move(args), &engine);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->as_array().data(), storage);
  EXPECT_EQ(repr_string(*r), "(2, 3, 4)");
}

TEST(ArrayIteration, EnumerateAndZip) {
  Value ab = varr({vstr("a"), vstr("b")});
  // `start` is accepted by name alone; given by position, as in the next check, it is a leftover
  // argument.
  EXPECT_EQ(array_on(ab, "enumerate", {{"start", vint(1)}}), "((1, \"a\"), (2, \"b\"))");
  EXPECT_EQ(array_on(ab, "enumerate", {{nullptr, vint(1)}}), "error: unexpected argument @20");
  // The first item could still be numbered INT64_MAX, but the second would need one more than an
  // int64_t holds.
  EXPECT_EQ(array_on(ab, "enumerate", {{"start", vint(INT64_MAX)}}),
            "error: array index is too large @100");

  // Without `exact` the shortest array sets the length, so the 5 is dropped. With no other arrays,
  // each item is wrapped alone.
  EXPECT_EQ(array_on(int_array({1, 2}), "zip", {{nullptr, int_array({3, 4, 5})}}), "((1, 3), (2, 4))");
  EXPECT_EQ(array_on(int_array({1, 2}), "zip", {}), "((1,), (2,))");
  // The wording depends on how many arrays are passed: a single other array is called the second,
  // while with several the span alone tells which one is wrong, here 11 for the last.
  EXPECT_EQ(array_on(int_array({1, 2}), "zip", {{nullptr, int_array({3})}, {"exact", Value::boolean(true)}}),
            "error: second array has different length (1) from first array (2) @10");
  EXPECT_EQ(array_on(int_array({1, 2}), "zip",
               {{nullptr, int_array({3, 4})}, {nullptr, int_array({5})}, {"exact", Value::boolean(true)}}),
            "error: array has different length (1) from first array (2) @11");
  EXPECT_EQ(array_on(int_array({1, 2}), "zip", {{nullptr, int_array({3, 4})}, {nullptr, int_array({5, 6})}}),
            "((1, 3, 5), (2, 4, 6))");
  // A bad argument does not stop the checking: both wrong values are reported, in order of
  // position.
  EXPECT_EQ(all_errors(call_method(array_type_scope(), "zip", int_array({1, 2}),
                                   {{nullptr, int_array({1, 2})}, {nullptr, vint(3)}, {nullptr, vint(4)}})),
            "expected array, found integer @11; expected array, found integer @12");
  // Leftovers are rejected only after zip has done its work.
  EXPECT_EQ(array_on(int_array({1, 2}), "zip", {{nullptr, int_array({3, 4})}, {"bad", vint(1)}}),
            "error: unexpected argument: bad @21");
  // The wrong type is found while zip reads its arrays, so the leftover `bad` is not reached and
  // goes unmentioned.
  EXPECT_EQ(array_on(int_array({1, 2}), "zip", {{nullptr, vint(3)}, {"bad", vint(1)}}),
            "error: expected array, found integer @10");
}

TEST(ArrayIteration, Ranges) {
  const FunctionRecord& range = array_range();
  struct ArrayCase {
    ArgList args;
    const char* expected;
  };
  const Value t = Value::boolean(true);
  // A single position is the end and the start is then 0. The end is left out unless `inclusive`
  // is set: 20 in steps of 4 stops at 16, while 21 still reaches 20. A step that points away from
  // the end gives an empty array. A zero step is refused even when a valid one follows it. Near
  // the limits the walk must stop before it overflows: INT64_MIN + INT64_MAX = -1, then -1 +
  // INT64_MAX = 9223372036854775806, and one more step would not fit.
  const ArrayCase cases[] = {
      {{{nullptr, vint(5)}}, "(0, 1, 2, 3, 4)"},
      {{{nullptr, vint(2)}, {nullptr, vint(5)}}, "(2, 3, 4)"},
      {{{nullptr, vint(20)}, {"step", vint(4)}}, "(0, 4, 8, 12, 16)"},
      {{{nullptr, vint(21)}, {"step", vint(4)}}, "(0, 4, 8, 12, 16, 20)"},
      {{{nullptr, vint(5)}, {nullptr, vint(2)}, {"step", vint(-1)}}, "(5, 4, 3)"},
      {{{nullptr, vint(0)}, {"inclusive", t}}, "(0,)"},
      {{{nullptr, vint(-6)}, {"step", vint(-2)}, {"inclusive", t}}, "(0, -2, -4, -6)"},
      {{{nullptr, vint(5)}, {nullptr, vint(0)}}, "()"},
      {{{nullptr, vint(0)}, {nullptr, vint(5)}, {"step", vint(-1)}}, "()"},
      {{{nullptr, vint(5)}, {"step", vint(0)}}, "error: number must not be zero @11"},
      {{{nullptr, vint(5)}, {"step", vint(0)}, {"step", vint(1)}}, "error: number must not be zero @11"},
      {{{nullptr, vint(5)}, {"step", vstr("1")}}, "error: expected integer, found string @11"},
      {{}, "error: missing argument: end @100"},
      {{{nullptr, vint(1)}, {nullptr, vint(2)}, {nullptr, vint(3)}}, "error: unexpected argument @22"},
      {{{nullptr, vint(INT64_MAX - 1)}, {nullptr, vint(INT64_MAX)}, {"inclusive", t}},
       "(9223372036854775806, 9223372036854775807)"},
      {{{nullptr, vint(INT64_MIN)}, {nullptr, vint(INT64_MAX)}, {"step", vint(INT64_MAX)}},
       "(-9223372036854775808, -1, 9223372036854775806)"},
      // Counted before anything is made: no such array fits in memory.
      {{{nullptr, vint(1000000000000)}}, "error: the result is too large @100"},
      {{{nullptr, vint(INT64_MIN)}, {nullptr, vint(INT64_MAX)}, {"inclusive", t}},
       "error: the result is too large @100"},
  };
  for (const ArrayCase& c : cases) EXPECT_EQ(run(range, c.args), c.expected);
}

TEST(ArrayRestructure, WindowsChunksAndFriends) {
  Value five = int_array({1, 2, 3, 4, 5});
  // Five items give 5 - 2 + 1 = 4 windows. A window longer than the array gives none, and size 0
  // is an error.
  EXPECT_EQ(array_on(five, "windows", {{nullptr, vint(2)}}), "((1, 2), (2, 3), (3, 4), (4, 5))");
  EXPECT_EQ(array_on(int_array({1, 2}), "windows", {{nullptr, vint(3)}}), "()");
  EXPECT_EQ(array_on(five, "windows", {{nullptr, vint(0)}}), "error: number must be positive @10");
  EXPECT_EQ(array_on(five, "windows", {}), "error: missing argument: window-size @100");
  Value eight = int_array({1, 2, 3, 4, 5, 6, 7, 8});
  // 8 = 3 + 3 + 2, so the last chunk is short; `exact` drops it instead of reporting it.
  EXPECT_EQ(array_on(eight, "chunks", {{nullptr, vint(3)}}), "((1, 2, 3), (4, 5, 6), (7, 8))");
  EXPECT_EQ(array_on(eight, "chunks", {{nullptr, vint(3)}, {"exact", Value::boolean(true)}}),
            "((1, 2, 3), (4, 5, 6))");
  // Rounding the number of chunks up as (8 + size - 1) / size would overflow with this size.
  EXPECT_EQ(array_on(eight, "chunks", {{nullptr, vint(INT64_MAX)}}), "((1, 2, 3, 4, 5, 6, 7, 8),)");
  EXPECT_EQ(array_on(eight, "chunks", {{nullptr, vint(3)}, {"exact", vint(1)}}),
            "error: expected boolean, found integer @11");
  EXPECT_EQ(array_on(varr({vstr("A"), vstr("B"), vstr("C")}), "intersperse", {{nullptr, vstr("-")}}),
            "(\"A\", \"-\", \"B\", \"-\", \"C\")");
  EXPECT_EQ(array_on(int_array({1}), "intersperse", {{nullptr, vint(0)}}), "(1,)");
  // Two separators cut the items into three pieces. In general there is one piece more than there
  // are matches, so a lone match gives two empty pieces and an empty array gives one.
  EXPECT_EQ(array_on(int_array({1, 1, 2, 3, 2, 4, 5}), "split", {{nullptr, vint(2)}}),
            "((1, 1), (3,), (4, 5))");
  EXPECT_EQ(array_on(int_array({2}), "split", {{nullptr, vint(2)}}), "((), ())");
  EXPECT_EQ(array_on(int_array({}), "split", {{nullptr, vint(2)}}), "((),)");
  EXPECT_EQ(array_on(one_two_three(), "rev"), "(3, 2, 1)");
  // Nested arrays are opened at whatever depth they sit, and the items keep their order from left
  // to right.
  EXPECT_EQ(array_on(varr({vint(1), varr({vint(2), int_array({3, 4})}), varr({int_array({5})})}), "flatten"),
            "(1, 2, 3, 4, 5)");
}

TEST(ArrayOperators, SumProductAndJoinFoldTheValueOperations) {
  Value pt = Value::length(Length::pt(1));
  // `sum` and `product` use the operators of the values, so strings concatenate and "ab" times 2
  // is "abab". The default is the answer for an empty array and plays no part otherwise. `last`
  // replaces the separator before the final item: three items use both, two use `last` alone and
  // one uses neither. A separator of none acts like a missing one, so 1 and 2 meet directly and
  // cannot be joined.
  const ArrayCase cases[] = {
      {one_two_three(), "sum", {}, "6"},
      {varr({vstr("a"), vstr("b")}), "sum", {}, "\"ab\""},
      {varr({pt, pt}), "sum", {}, "2pt"},
      {int_array({}), "sum", {}, "error: cannot calculate sum of empty array with no default @100"},
      {int_array({}), "sum", {{"default", vint(0)}}, "0"},
      {int_array({}), "sum", {{"default", Value::none()}}, "none"},
      {int_array({5}), "sum", {{"default", vint(0)}}, "5"},
      {varr({vint(1), vstr("a"), vstr("b")}), "sum", {}, "error: cannot add integer and string @100"},
      {int_array({2, 3, 4}), "product", {}, "24"},
      {varr({vstr("ab"), vint(2)}), "product", {}, "\"abab\""},
      {int_array({INT64_MAX, 2}), "product", {}, "error: value is too large @100"},
      {int_array({}), "product", {},
       "error: cannot calculate product of empty array with no default @100"},
      {varr({vstr("a"), vstr("b"), vstr("c")}), "join", {{nullptr, vstr(", ")}, {"last", vstr(" and ")}},
       "\"a, b and c\""},
      {varr({vstr("a"), vstr("b")}), "join", {{nullptr, vstr(", ")}, {"last", vstr(" and ")}},
       "\"a and b\""},
      {varr({vstr("a")}), "join", {{nullptr, vstr(", ")}, {"last", vstr(" and ")}}, "\"a\""},
      {int_array({}), "join", {}, "none"},
      {int_array({}), "join", {{"default", vstr("x")}}, "\"x\""},
      {varr({vstr("a")}), "join", {{"default", vstr("x")}}, "\"a\""},
      {int_array({1, 2}), "join", {}, "error: cannot join integer with integer @100"},
      {int_array({1, 2}), "join", {{nullptr, Value::none()}}, "error: cannot join integer with integer @100"},
      {int_array({1}), "join", {}, "1"},
      {varr({vstr("a"), vint(1)}), "join", {{nullptr, vstr("-")}},
       "error: cannot join string with integer @100"},
  };
  for (const ArrayCase& c : cases) EXPECT_EQ(array_on(c.self, c.name, c.args), c.expected) << c.name;
  EXPECT_EQ(array_on(int_array({1}), "sum", {{"other", vint(0)}}), "error: unexpected argument: other @20");
}

TEST(ArrayOperators, FoldsLeaveASharedReceiverUnchanged) {
  Value strings = varr({vstr("a"), vstr("b")});
  // A second holder of the same storage. A fold that built its result inside the first string
  // would change what `held` shows.
  Value held = strings;
  EXPECT_EQ(array_on(strings, "sum"), "\"ab\"");
  EXPECT_EQ(array_on(held, "join", {{nullptr, vstr("+")}}), "\"a+b\"");
  EXPECT_EQ(outcome(SourceResult<Value>(held)), "(\"a\", \"b\")");
}

TEST(ArrayRestructure, LargeResultsAreRefusedAndDeepNestingFlattens) {
  // (L - n + 1) * n items in all: counted before anything is made.
  EcoVec<Value> many;
  // With n = 10000 this comes to (20000 - 10000 + 1) * 10000 = 100,010,000 items.
  for (int i = 0; i < 20000; ++i) many.push_back(vint(i));
  EXPECT_EQ(array_on(Value::array(many), "windows", {{nullptr, vint(10000)}}),
            "error: the result is too large @100");
  // Each level shares the one below twice: 2^40 items from 41 arrays.
  Value doubled = vint(1);
  // 2^40 is about 1.1 trillion, so a flatten that copied first and checked later would run out of
  // memory here.
  for (int i = 0; i < 40; ++i) doubled = varr({doubled, doubled});
  EXPECT_EQ(array_on(doubled, "flatten"), "error: the result is too large @100");

  Value deep = vint(7);
  // The old value goes in front of the new number, so the flat order is 7, 0, 1 and so on up to
  // 999: 1001 items, with 999 at index 1000.
  for (int i = 0; i < 1000; ++i) deep = varr({deep, vint(i)});
  auto flat = call_method(array_type_scope(), "flatten", deep, {});
  ASSERT_TRUE(flat);
  ASSERT_EQ(flat->as_array().size(), 1001u);
  EXPECT_EQ(flat->as_array()[0].as_int(), 7);
  EXPECT_EQ(flat->as_array()[1000].as_int(), 999);
}

// Arrays of integers alone or strings alone take a direct route; longer
// than one insertion run, so the merges are crossed too.
TEST(ArraySorted, PlainIntegersAndStringsLongerThanARun) {
  EcoVec<Value> ints, strs;
  std::vector<int64_t> want_ints;
  std::vector<std::string> want_strs;
  for (int64_t i = 0; i < 40; ++i) {
    // Scatters the numbers between -20 and 20 without repeats: i = 0 gives -20 and i = 1 gives
    // 7919 % 41 - 20 = -14. The two limits put in below would break a comparison done by
    // subtraction.
    int64_t n = (i * 7919) % 41 - 20;
    if (i == 3) n = std::numeric_limits<int64_t>::min();
    if (i == 5) n = std::numeric_limits<int64_t>::max();
    ints.push_back(vint(n));
    want_ints.push_back(n);
    // "é" sorts after "z" in code point order.
    std::string t = std::string(i % 3 == 0 ? "\xc3\xa9" : "z") + std::to_string(i % 11);
    // The suffix i % 11 makes repeated texts: i = 1 and i = 23 both give "z1", so equal strings
    // have to survive the sort.
    strs.push_back(Value::str(Str(t)));
    want_strs.push_back(t);
  }
  std::sort(want_ints.begin(), want_ints.end());
  // std::string compares its bytes as unsigned, which for UTF-8 is the same as code point order,
  // so this serves as the reference.
  std::sort(want_strs.begin(), want_strs.end());
  auto sorted_ints = call_method(array_type_scope(), "sorted", Value::array(ints), {});
  auto sorted_strs = call_method(array_type_scope(), "sorted", Value::array(strs), {});
  ASSERT_TRUE(sorted_ints && sorted_strs);
  ASSERT_EQ(sorted_ints->as_array().size(), 40u);
  ASSERT_EQ(sorted_strs->as_array().size(), 40u);
  for (size_t i = 0; i < 40; ++i) {
    EXPECT_EQ(sorted_ints->as_array()[i].as_int(), want_ints[i]);
    EXPECT_EQ(sorted_strs->as_array()[i].as_str().view(), want_strs[i]);
  }
  // An integer among floats keeps the generic order of numbers.
  EXPECT_EQ(array_on(varr({vint(2), Value::float_(1.5), vint(1)}), "sorted"), "(1, 1.5, 2)");
}

// Strings are first ordered by their leading bytes: texts alike in those
// and differing later, prefixes of one another, a zero byte against the
// end of a text, and long texts held out of line, each held by the array
// alone (moved out) and shared with the caller (copied).
TEST(ArraySorted, StringsAlikeInTheirLeadingBytes) {
  // The explicit lengths keep the zero bytes, which a plain literal would lose at its terminator.
  // So "ab" has two bytes and its neighbour three, and the shorter must come first. The byte 0xff
  // sorts after 0xc3, and both after "b", when bytes are compared as unsigned.
  const std::vector<std::string> texts = {
      "abcdefghZ", "abcdefgh", "abcdefghA", "", std::string("ab\0", 3), "ab", "abcdefg",
      std::string("abcdefgh\0", 9), "abcdefghijklmnopqrstuvwxyz-2", "abcdefghijklmnopqrstuvwxyz-1",
      "\xc3\xa9", "\xff", "abcdefgi", "b", "abcdefgh", "a"};
  std::vector<std::string> want;
  // Three copies of 16 texts make 48 items, so every text also meets its equals.
  for (int copy = 0; copy < 3; ++copy) want.insert(want.end(), texts.begin(), texts.end());
  std::vector<std::string> expected = want;
  std::sort(expected.begin(), expected.end());
  for (bool shared : {false, true}) {
    EcoVec<Value> items;
    for (const std::string& t : want) items.push_back(Value::str(Str(t)));
    Value self = Value::array(items);
    // Dropping this holder leaves `self` as the sole owner of the array. In the shared round
    // `items` stays alive and the sort has to leave it alone.
    if (!shared) items = EcoVec<Value>();
    auto sorted = call_method(array_type_scope(), "sorted", std::move(self), {});
    ASSERT_TRUE(sorted);
    ASSERT_EQ(sorted->as_array().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(sorted->as_array()[i].as_str().view(), expected[i]) << "at " << i << ", shared " << shared;
    // The first item is still the first text of the list, so the sort did not reorder the caller's
    // array.
    if (shared) {
      EXPECT_EQ(items[0].as_str().view(), "abcdefghZ");
    }
  }
}

TEST(ArraySorted, KeysComparisonsAndErrors) {
  Value negate = fn1([](const Value& x) { return vint(-x.as_int()); });
  EXPECT_EQ(array_on(int_array({3, 1, 2}), "sorted"), "(1, 2, 3)");
  // The keys are -3, -1 and -2. Sorted upwards they are -3, -2, -1, which gives back the items 3,
  // 2, 1: keys decide the order but do not appear in the result.
  EXPECT_EQ(array_on(int_array({3, 1, 2}), "sorted", {{"key", negate}}), "(3, 2, 1)");
  // The hint depends on the call: without a key it suggests adding one, and with a key, as in the
  // next check, it suggests `by` or another key.
  EXPECT_EQ(array_on(varr({vint(3), vstr("a")}), "sorted"),
            "error: cannot compare string and integer @100 | consider choosing a `key` or "
            "defining the comparison with `by`");
  EXPECT_EQ(array_on(varr({vint(3), vstr("a")}), "sorted", {{"key", fn1([](const Value& x) { return x; })}}),
            "error: cannot compare string and integer @100 | consider defining the comparison "
            "with `by` or choosing a different `key`");
  // An explicit none does not count as leaving the key out.
  EXPECT_EQ(array_on(int_array({3, 1}), "sorted", {{"key", Value::none()}}),
            "error: expected function, found none @10");

  // `by` answers whether its first argument may stand before its second, so "at least" sorts
  // downwards and "at most" upwards.
  Value at_least = fn2([](const Value& a, const Value& b) { return Value::boolean(a.as_int() >= b.as_int()); });
  Value at_most = fn2([](const Value& a, const Value& b) { return Value::boolean(a.as_int() <= b.as_int()); });
  EXPECT_EQ(array_on(int_array({3, 1, 2}), "sorted", {{"by", at_least}}), "(3, 2, 1)");
  EXPECT_EQ(array_on(int_array({3, 1, 2}), "sorted", {{"by", at_most}}), "(1, 2, 3)");
  // Unlike the predicates of `filter` or `find`, a wrong answer here is reported at the call, with
  // a wording of its own.
  EXPECT_EQ(array_on(int_array({3, 1, 2}), "sorted", {{"by", fn2([](const Value&, const Value&) { return vint(1); })}}),
            "error: expected boolean from `by` function, got integer @100");

  // Equal items (by their first entry) keep their order under a `by` that
  // answers true for them and swap under a strict one.
  Value pairs = varr({int_array({1, 0}), int_array({0, 1}), int_array({1, 2})});
  // Compares the first entries alone; the second entry tells the tied pairs (1, 0) and (1, 2)
  // apart in the output.
  auto first_of = [](const Value& v) { return v.as_array()[0].as_int(); };
  Value non_strict = fn2([&](const Value& a, const Value& b) { return Value::boolean(first_of(a) <= first_of(b)); });
  Value strict = fn2([&](const Value& a, const Value& b) { return Value::boolean(first_of(a) < first_of(b)); });
  EXPECT_EQ(array_on(pairs, "sorted", {{"by", non_strict}}), "((0, 1), (1, 0), (1, 2))");
  EXPECT_EQ(array_on(pairs, "sorted", {{"by", strict}}), "((0, 1), (1, 2), (1, 0))");

  // With key and by, by sees the keys.
  std::vector<std::string> seen;
  Value records = fn2([&](const Value& a, const Value& b) {
    seen.push_back(repr_string(a) + " " + repr_string(b));
    return Value::boolean(true);
  });
  // Ordering by the keys alone would give (2, 1), since -2 is below -1. The callback answers true
  // for "-1 -2", so the items stay as they were.
  EXPECT_EQ(array_on(int_array({1, 2}), "sorted", {{"key", negate}, {"by", records}}), "(1, 2)");
  EXPECT_EQ(seen, (std::vector<std::string>{"-1 -2"}));

  // A `by` that is never satisfied still gives back every item.
  EcoVec<Value> many;
  for (int i = 0; i < 100; ++i) many.push_back(vint(i % 7));
  // Such a callback describes no consistent order, so the order of the result is not checked.
  // Sorting both sides afterwards shows that no item was lost or repeated.
  auto never = call_method(array_type_scope(), "sorted", Value::array(many),
                           {{"by", fn2([](const Value&, const Value&) { return Value::boolean(false); })}});
  ASSERT_TRUE(never);
  EXPECT_EQ(array_on(*never, "sorted"), array_on(Value::array(many), "sorted"));
}

TEST(ArraySorted, OnlyTheFirstErrorOfASortIsReported) {
  int calls = 0;
  // The span encodes the item: 60 + 1 = 61 means that the reported failure came from item 1, the
  // second in the array, and not from item 2 at its front.
  Value key = lambda([&](Args& a) -> SourceResult<Value> {
    ++calls;
    return support::err(error_at(60 + a.items[0].value.as_int(), "key failed"));
  });
  EXPECT_EQ(array_on(int_array({2, 1, 3}), "sorted", {{"key", key}}), "error: key failed @61");
  EXPECT_GT(calls, 1);  // the sort ran on after the first failure
}

TEST(ArrayReshaping, DedupToDictAndReduce) {
  // Repeats are dropped wherever they stand, not just next to each other, and the first occurrence
  // keeps its place.
  EXPECT_EQ(array_on(int_array({3, 3, 1, 2, 3}), "dedup"), "(3, 1, 2)");
  EXPECT_EQ(array_on(varr({vint(1), Value::float_(1.0)}), "dedup"), "(1,)");
  int key_calls = 0;
  // Counts its calls, because keys are computed again for comparisons instead of being stored, and
  // the total below depends on that.
  Value parity = fn1([&](const Value& x) {
    ++key_calls;
    return vint(x.as_int() % 2);
  });
  EXPECT_EQ(array_on(int_array({3, 5, 2, 4, 7}), "dedup", {{"key", parity}}), "(3, 2)");
  // One call per item, and one per kept item tested against each later
  // one, up to the first match: 3, then 5 (against 3), 2 (3), 4 (3, 2), 7 (3).
  EXPECT_EQ(key_calls, 1 + 2 + 2 + 3 + 2);

  // The second "a" overwrites the value, 1 by 3, but the entry keeps its first position ahead of
  // "b".
  EXPECT_EQ(array_on(varr({varr({vstr("a"), vint(1)}), varr({vstr("b"), vint(2)}), varr({vstr("a"), vint(3)})}),
               "to-dict"),
            "(a: 3, b: 2)");
  // A symbol is accepted as a key through its text; an integer key is refused further down.
  EXPECT_EQ(array_on(varr({varr({Value::symbol_single("x"), vint(1)})}), "to-dict"), "(x: 1)");
  EXPECT_EQ(array_on(int_array({1}), "to-dict"), "error: expected (str, any) pairs, found integer @100");
  EXPECT_EQ(array_on(varr({varr({vstr("a"), vint(1), vint(2)})}), "to-dict"),
            "error: expected pairs of length 2, found length 3 @100");
  EXPECT_EQ(array_on(varr({varr({vint(1), vstr("x")})}), "to-dict"),
            "error: expected key of type str, found integer @100");

  std::vector<std::string> seen;
  Value adding = fn2([&](const Value& a, const Value& b) {
    seen.push_back(repr_string(a) + "+" + repr_string(b));
    return vint(a.as_int() + b.as_int());
  });
  EXPECT_EQ(array_on(one_two_three(), "reduce", {{nullptr, adding}}), "6");
  // The first item is the starting value, so three items take two calls: 1 + 2 = 3, then 3 + 3 =
  // 6. An empty array gives none, and a single item comes back as it is.
  EXPECT_EQ(seen, (std::vector<std::string>{"1+2", "3+3"}));
  EXPECT_EQ(array_on(int_array({}), "reduce", {{nullptr, adding}}), "none");
  EXPECT_EQ(array_on(int_array({5}), "reduce", {{nullptr, adding}}), "5");
  EXPECT_EQ(array_on(int_array({5}), "reduce", {}), "error: missing argument: reducer @100");
}
