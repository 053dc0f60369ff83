/*
 * Tests the helpers that take typed arguments out of an Args list, and the casts they share for
 * single values. A take removes what it reads, even when the value has the wrong type, so repeated
 * calls on one list move forward and their order matters. Optional takes return an empty result
 * once nothing is left, while required ones report a missing argument at the span of the list.
 * Failures are compared as message and span.
 */
#include "orvel-library/foundations/intake.h"

#include <gtest/gtest.h>

#include "orvel-library/foundations/records.h"

using namespace orvel::library;

namespace {

// Spans 10, 11, ... by position in the list; the list itself is at 99.
Args intake_make_args(std::initializer_list<std::pair<const char*, Value>> items) {
  Args args;
  args.span = 99;
  SpanBits span = 10;
  for (const auto& [name, value] : items) {
    // Both branches advance the span, so named arguments use up a number too. In the first list
    // below, n has 10, the 7 has 11 and the float has 12.
    if (name)
      args.push_named(Str(name), value, span++);
    else
      args.push_positional(value, span++);
  }
  return args;
}

// Reduces a result to its first error's message and span. On success it gives "ok" without looking
// at the value, so it works for any result type.
template <class T>
std::string intake_error_of(const SourceResult<T>& r) {
  if (r) return "ok";
  return r.error()[0].message.str() + " @" + std::to_string(r.error()[0].span);
}

}  // namespace

TEST(Intake, PositionalIntegers) {
  Args args = intake_make_args({{"n", Value::integer(1)}, {nullptr, Value::integer(7)},
                         {nullptr, Value::float_(2.0)}});
  // Skips the named n and takes the first positional value, 7.
  auto first = take_positional_int(args);
  ASSERT_TRUE(first && *first == 7);
  EXPECT_EQ(intake_error_of(take_positional_int(args)), "expected integer, found float @12");
  // The float was removed by the failed take before, so no positional argument remains and the
  // result is empty, not an error.
  EXPECT_TRUE(take_positional_int(args)->has_value() == false);
  EXPECT_EQ(args.items.size(), 1u);  // the named argument stays

  Args more = intake_make_args({{nullptr, Value::none()}, {nullptr, Value::integer(3)},
                         {nullptr, Value::str("x")}});
  // Two optional layers tell three states apart: the outer one is empty when no argument is left,
  // the inner one when the argument is none.
  auto none = take_positional_int_or_none(more);
  ASSERT_TRUE(none && none->has_value() && !none->value().has_value());
  auto three = take_positional_int_or_none(more);
  ASSERT_TRUE(three && three->value() == 3);
  EXPECT_EQ(intake_error_of(take_positional_int_or_none(more)),
            "expected integer or none, found string @12");
  EXPECT_FALSE(take_positional_int_or_none(more)->has_value());
}

TEST(Intake, UnsignedCasts) {
  struct Case {
    Value v;
    const char* u32;
    const char* u8;
  };
  // The values sit on both sides of each limit: 255 is the last to fit eight bits and 4294967295
  // the last to fit 32. Negative numbers get a message of their own.
  const Case cases[] = {
      {Value::integer(0), "0", "0"},
      {Value::integer(255), "255", "255"},
      {Value::integer(256), "256", "number too large"},
      {Value::integer(4294967295), "4294967295", "number too large"},
      {Value::integer(4294967296), "number too large", "number too large"},
      {Value::integer(-1), "number must be at least zero", "number must be at least zero"},
      {Value::str("1"), "expected integer, found string", "expected integer, found string"},
  };
  for (const Case& c : cases) {
    auto a = cast_value_to_u32(c.v);
    // A bare cast sees no argument, so its error is a plain string without a span.
    EXPECT_EQ(a ? std::to_string(*a) : a.error()[0].str(), c.u32);
    auto b = cast_value_to_u8(c.v);
    EXPECT_EQ(b ? std::to_string(*b) : b.error()[0].str(), c.u8);
  }
  EXPECT_EQ(usize_from_value(Value::integer(-3)).error()[0].view(), "number must be at least zero");
  EXPECT_EQ(*usize_from_value(Value::integer(INT64_MAX)), uint64_t{INT64_MAX});

  Args args = intake_make_args({{"shift", Value::integer(1)}, {nullptr, Value::integer(-1)}});
  // The first call takes the positional -1 and fails on its value. The second finds only the
  // argument named shift, and reports that it must be given by position.
  EXPECT_EQ(intake_error_of(take_required_u32(args, "shift")), "number must be at least zero @11");
  EXPECT_EQ(intake_error_of(take_required_u32(args, "shift")), "the argument `shift` is positional @10");
  Args none;
  none.span = 99;
  EXPECT_EQ(intake_error_of(take_required_u32(none, "shift")), "missing argument: shift @99");
}

TEST(Intake, NamedTakesKeepTheLast) {
  Args args = intake_make_args({{"start", Value::integer(1)}, {nullptr, Value::integer(5)},
                         {"start", Value::integer(2)}, {"base", Value::integer(16)},
                         {"size", Value::integer(4)}, {"size", Value::integer(8)}});
  EXPECT_EQ(*take_named_int(args, "start"), 2);
  auto base = take_named_base(args);
  ASSERT_TRUE(base && base->has_value());
  // The base keeps its span with its value; 13 is the fourth item in the list.
  EXPECT_EQ((*base)->value, 16);
  EXPECT_EQ((*base)->span, 13u);
  EXPECT_EQ(*args_named_usize(args, "size"), 8u);
  // Only the positional 5 is left, so a named take removes every duplicate along with the one it
  // returns.
  EXPECT_EQ(args.items.size(), 1u);
  EXPECT_FALSE(take_named_int(args, "start")->has_value());

  Args bad = intake_make_args({{"size", Value::integer(1)}, {"size", Value::integer(-1)},
                        {"base", Value::float_(2)}});
  // The last size decides, so the valid 1 before it doesn't prevent the error.
  EXPECT_EQ(intake_error_of(args_named_usize(bad, "size")), "number must be at least zero @11");
  EXPECT_EQ(intake_error_of(take_named_base(bad)), "expected integer, found float @12");
}

TEST(Intake, EndianBytesFloats) {
  Args args = intake_make_args({{"endian", Value::str("big")}, {"endian", Value::str("little")}});
  EXPECT_EQ(*take_named_endian(args), Endian::Little);
  Args capital = intake_make_args({{"endian", Value::str("Big")}});
  // A wrong string and a wrong type differ in the message: only the latter adds what was found.
  EXPECT_EQ(intake_error_of(take_named_endian(capital)), "expected \"big\" or \"little\" @10");
  Args number = intake_make_args({{"endian", Value::integer(1)}});
  EXPECT_EQ(intake_error_of(take_named_endian(number)),
            "expected \"big\" or \"little\", found integer @10");

  Args floats = intake_make_args({{nullptr, Value::integer(9007199254740993)}, {nullptr, Value::str("")}});
  // 9007199254740993 is 2^53 + 1, which a double can't hold, so the integer is rounded to 2^53.
  // The name passed in appears only in the error for a missing argument.
  EXPECT_EQ(*args_expect_float(floats, "self"), 9007199254740992.0);
  EXPECT_EQ(intake_error_of(args_expect_float(floats, "self")), "expected float, found string @11");
  EXPECT_EQ(intake_error_of(args_expect_float(floats, "self")), "missing argument: self @99");

  Args bytes = intake_make_args({{nullptr, Value::integer(1)}});
  EXPECT_EQ(intake_error_of(args_expect_bytes(bytes)), "expected bytes, found integer @10");
  EXPECT_FALSE(args_expect_bytes(bytes)->has_value());

  // A symbol is accepted where a string is expected; an integer isn't converted.
  EXPECT_EQ(cast_value_to_str(Value::symbol_single("\u2192"))->view(), "\u2192");
  EXPECT_EQ(cast_value_to_str(Value::integer(1)).error()[0].view(),
            "expected string, found integer");
}
