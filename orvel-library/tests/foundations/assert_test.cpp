/*
 * Calls the assertion functions with hand-built argument lists and compares each outcome as text:
 * the returned value, or the error message followed by its span. The call has span 100, the value
 * of argument i has 10 + i and the whole argument 20 + i, so the number after the @ shows what an
 * error is pinned to. The second test also checks how the functions are nested in a scope and how
 * their parameters are described.
 */
#include <gtest/gtest.h>

#include "native_call.h"
#include "orvel-library/foundations/assert.h"
#include "value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::str;

}  // namespace

TEST(Assert, EqAndNe) {
  const FunctionRecord& eq = assert_eq_function();
  const FunctionRecord& ne = assert_ne_function();
  // A null name makes an argument positional.
  const char* none = nullptr;
  // Equality crosses number kinds, so the integer 1 equals the float 1.0.
  EXPECT_EQ(run(eq, {{none, Value::integer(1)}, {none, Value::float_(1.0)}}), "none");
  EXPECT_EQ(run(eq, {{none, Value::integer(1)}, {none, Value::integer(2)}}),
            "error: equality assertion failed: value 1 was not equal to 2 @100");
  // Strings are shown quoted and escaped; the C++ literal then escapes that text once more.
  EXPECT_EQ(run(eq, {{none, str("a\"")}, {none, str("b")}}),
            "error: equality assertion failed: value \"a\\\"\" was not equal to \"b\" @100");
  EXPECT_EQ(run(ne, {{none, Value::integer(3)}, {none, Value::integer(3)}}),
            "error: inequality assertion failed: value 3 was equal to 3 @100");
  EXPECT_EQ(run(ne, {{none, Value::integer(3)}, {none, Value::integer(4)}}), "none");
  // A message replaces the sentence about the two values, while the prefix stays.
  EXPECT_EQ(run(eq, {{none, Value::integer(1)},
                     {none, Value::integer(2)},
                     {"message", str("counts differ")}}),
            "error: equality assertion failed: counts differ @100");
  EXPECT_EQ(run(ne, {{none, Value::integer(1)},
                     {none, Value::integer(1)},
                     {"message", Value::symbol_single("!")}}),
            "error: inequality assertion failed: ! @100");
  // The last message wins; none is not a string.
  EXPECT_EQ(run(eq, {{none, Value::integer(1)},
                     {"message", str("first")},
                     {none, Value::integer(2)},
                     {"message", str("second")}}),
            "error: equality assertion failed: second @100");
  // The values are equal, yet a none message still fails: its type is checked even when the
  // assertion holds.
  EXPECT_EQ(run(eq, {{none, Value::integer(1)}, {none, Value::integer(1)}, {"message", Value()}}),
            "error: expected string, found none @12");
  EXPECT_EQ(run(eq, {}), "error: missing argument: left @100");
  EXPECT_EQ(run(eq, {{none, Value::integer(1)}}), "error: missing argument: right @100");
  // 1 and 2 differ, but the stray argument at index 2 is reported first, at 20 + 2.
  EXPECT_EQ(run(eq, {{none, Value::integer(1)}, {none, Value::integer(2)}, {none, Value::integer(3)}}),
            "error: unexpected argument @22");
}

TEST(Assert, PlainAssertAndItsScope) {
  const FunctionRecord& plain = assert_function();
  const char* none = nullptr;
  EXPECT_EQ(run(plain, {{none, Value::boolean(true)}, {"message", str("m")}}), "none");
  EXPECT_EQ(run(plain, {{none, Value::boolean(false)}, {"message", str("m")}}),
            "error: assertion failed: m @100");
  EXPECT_EQ(run(plain, {{none, Value::boolean(false)}}), "error: assertion failed @100");
  // Numbers do not stand in for booleans, not even 1.
  EXPECT_EQ(run(plain, {{none, Value::integer(1)}}), "error: expected boolean, found integer @10");
  EXPECT_EQ(run(plain, {{none, Value::boolean(true)}, {none, Value::boolean(true)}}),
            "error: unexpected argument @21");

  std::vector<std::string> names;
  for (const auto& entry : plain.scope().bindings) names.push_back(entry.key.str());
  EXPECT_EQ(names, (std::vector<std::string>{"eq", "ne"}));
  // Comparing addresses shows that the scope holds the same record, not an equal copy.
  EXPECT_EQ(&scope_function(&plain.scope(), "eq"), &assert_eq_function());

  const auto& params = assert_eq_function().params();
  // ASSERT stops the test here, because params[2] is read next.
  ASSERT_EQ(params.size(), 3u);
  EXPECT_EQ(params[2].qualified_name, "assert::eq::message");
  EXPECT_TRUE(params[2].named);
  EXPECT_FALSE(params[2].required);
  EXPECT_EQ(assert_ne_function().title, "Assert Not Equal");
}
