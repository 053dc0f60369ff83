/*
 * Checks what becomes of values turned into strings, which messages and positions refusals carry,
 * how results are stored, and what the string type's record lists. Most tests go through str_of or
 * str_in_base, which call the constructor and return its outcome as text: a string in quotes, or
 * "error:" with the message and the span it points at. The storage test calls the constructor
 * directly instead, since printed text cannot show which buffer a string uses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "str_call.h"
#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/str.h"
#include "orvel-utils/pico.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

const FunctionRecord& str_fn() { return *str_type_constructor(); }

// A null name makes the argument positional. Its value stands at span 10, so complaints about the
// value read @10 and those about a base passed second read @11.
std::string str_of(Value v) { return run(str_fn(), {{nullptr, std::move(v)}}); }
std::string str_in_base(Value v, Value base) {
  return run(str_fn(), {{nullptr, std::move(v)}, {"base", std::move(base)}});
}

}  // namespace

TEST(StrConstruct, IntegersInBases) {
  EXPECT_EQ(str_of(Value::integer(0)), "\"0\"");
  // Negative integers get the minus sign U+2212, not the ASCII hyphen, in every base tested here.
  EXPECT_EQ(str_of(Value::integer(-5)), "\"\u22125\"");
  // 4000 is 15 * 256 + 10 * 16 + 0, hence the digits f, a, 0 in lower case.
  EXPECT_EQ(str_in_base(Value::integer(4000), Value::integer(16)), "\"fa0\"");
  EXPECT_EQ(str_in_base(Value::integer(-255), Value::integer(16)), "\"\u2212ff\"");
  // The smallest int64_t has no positive counterpart in its type, so its magnitude 2^63 must be
  // formed without a signed negation. In base 2 that is a one and 63 zeros.
  EXPECT_EQ(str_in_base(Value::integer(std::numeric_limits<int64_t>::min()), Value::integer(2)),
            "\"\u22121" + std::string(63, '0') + "\"");
  // The top of the range: 35 is the largest single digit of the largest base.
  EXPECT_EQ(str_in_base(Value::integer(35), Value::integer(36)), "\"z\"");
}

TEST(StrConstruct, BaseErrors) {
  // The base argument stands at 11; only a positive number with base 1 gets the hint.
  EXPECT_EQ(str_in_base(Value::integer(5), Value::integer(1)),
            "error: base must be between 2 and 36 @11 | generate a unary representation with "
            "`\"1\" * 5`");
  for (int64_t n : {0, -3})
    EXPECT_EQ(str_in_base(Value::integer(n), Value::integer(1)),
              "error: base must be between 2 and 36 @11");
  EXPECT_EQ(str_in_base(Value::integer(5), Value::integer(37)),
            "error: base must be between 2 and 36 @11");
  EXPECT_EQ(str_in_base(Value::integer(5), Value::integer(0)),
            "error: base must be between 2 and 36 @11");
  // Base 10 is refused too when the value is not an integer, so what counts is that a base was
  // passed, not which one.
  EXPECT_EQ(str_in_base(Value::float_(1.5), Value::integer(10)),
            "error: base is only supported for integers @11");
  EXPECT_EQ(str_in_base(Value::str("a"), Value::integer(10)),
            "error: base is only supported for integers @11");
  EXPECT_EQ(str_in_base(Value::integer(5), Value::str("2")),
            "error: expected integer, found string @11");
  // A refused kind is reported before a bad base.
  EXPECT_EQ(str_in_base(Value::boolean(true), Value::integer(99)),
            "error: expected integer, float, decimal, version, bytes, label, type, or string, "
            "found boolean @10");
  // A missing argument has no place of its own and is reported at the call, span 100. A surplus
  // one is reported at the whole argument, 21, not at its value, 11.
  EXPECT_EQ(run(str_fn(), {}), "error: missing argument: value @100");
  EXPECT_EQ(run(str_fn(), {{nullptr, Value::integer(1)}, {nullptr, Value::integer(2)}}),
            "error: unexpected argument @21");
}

TEST(StrConstruct, OtherKinds) {
  // Negative zero keeps an ASCII hyphen, unlike -1.5 and negative infinity. 1e-7 is written
  // without an exponent, the decimal keeps its trailing zero, and a version without components
  // gives an empty string.
  struct Case {
    Value value;
    const char* text;
  } cases[] = {
      {Value::float_(2.0), "2"},
      {Value::float_(-1.5), "\u22121.5"},
      {Value::float_(std::nan("")), "NaN"},
      {Value::float_(-std::numeric_limits<double>::infinity()), "\u2212\u221e"},
      {Value::float_(-0.0), "-0"},
      {Value::float_(1e-7), "0.0000001"},
      {Value::decimal(*decimal_parse("-1.50")), "\u22121.50"},
      {Value::version({1, 2, 3}), "1.2.3"},
      {Value::version({}), ""},
      {Value::label(orvel::utils::intern_pico_string("intro").id()), "intro"},
      {Value::type(Type{&type_record_of(ValueKind::Int)}), "integer"},
      {Value::type(Type{&type_record_of(ValueKind::Str)}), "string"},
      {Value::symbol_single("\u2192"), "\u2192"},
      {bytes_of_vector({0x68, 0x69}), "hi"},
  };
  for (const Case& c : cases) EXPECT_EQ(str_of(c.value), quoted(c.text)) << c.text;
  // The byte 0xFF occurs nowhere in UTF-8, so the conversion must fail rather than substitute a
  // character.
  EXPECT_EQ(str_of(bytes_of_vector({0xFF, 0xFE})), "error: bytes are not valid UTF-8 @10");
}

TEST(StrConstruct, ResultsUpTo15BytesAreInline) {
  // Twenty bytes are too many for inline storage. An inline string would hold its bytes in itself,
  // and comparing data pointers would say nothing about sharing.
  Str long_text("0123456789abcdefghij");
  auto from_bytes = call_native(str_fn(), make_args({{nullptr, bytes_of_str(long_text)}}));
  ASSERT_TRUE(from_bytes);
  // Bytes made from a string give that same buffer back.
  EXPECT_EQ(from_bytes->as_str().data(), long_text.data());
  // These have 15 and 16 digits, one on each side of the inline limit.
  auto r15 = call_native(str_fn(), make_args({{nullptr, Value::integer(100000000000000)}}));
  auto r16 = call_native(str_fn(), make_args({{nullptr, Value::integer(1000000000000000)}}));
  ASSERT_TRUE(r15 && r16);
  EXPECT_TRUE(r15->as_str().is_inline());
  EXPECT_FALSE(r16->as_str().is_inline());
}

TEST(StrType, RecordAndScopeOrder) {
  const TypeRecord& t = type_record_of(ValueKind::Str);
  ASSERT_NE(t.constructor, nullptr);
  EXPECT_EQ(t.constructor()->qualified_name, "Str::construct");
  std::string names;
  // The names are joined in the order of the bindings, so moving a method in the scope fails the
  // test as surely as dropping one.
  for (const auto& e : str_type_scope()->bindings) names += e.key.str() + " ";
  EXPECT_EQ(names,
            "len first last at slice clusters codepoints to-unicode from-unicode normalize "
            "contains starts-with ends-with find position match matches replace trim split rev ");
  // The receiver is the first parameter, so the pattern a caller writes first has index 1.
  const auto& params = scope_function(str_type_scope(), "ends-with").params();
  ASSERT_EQ(params.size(), 2u);
  EXPECT_EQ(params[0].qualified_name, "Str::ends_with::self_");
  EXPECT_EQ(params[1].docs, "The pattern the string might end with.");
  EXPECT_EQ(mismatch_text(params[1].input, Value::integer(1)),
            "expected string or regex, found integer");
}

TEST(StrConstruct, EmptyBytesGiveTheEmptyString) {
  EXPECT_EQ(str_of(bytes_of_vector({})), "\"\"");
}
