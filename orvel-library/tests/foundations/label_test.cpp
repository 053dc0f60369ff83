/*
 * Builds labels through the native label constructor, as a call with an argument list would, and
 * checks the text, errors and equality that come out. A label's name is read back by handing the
 * label to the string constructor, so both conversions are covered at once. The spans in expected
 * errors come from make_args: 100 is the call, 10 + i an argument's value, 20 + i the whole
 * argument.
 */
#include "orvel-library/foundations/label.h"

#include <gtest/gtest.h>

#include "native_call.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/str.h"
#include "orvel-utils/pico.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

SourceResult<Value> make_label(Value name) {
  return call_native(*label_type_constructor(), make_args({{nullptr, std::move(name)}}));
}

// The label's name read back through the string constructor.
std::string label_name_of(const SourceResult<Value>& label) {
  // A failed construction is passed through as its error text, so a caller sees why there is no
  // name to read.
  if (!label) return outcome(label);
  return run(*str_type_constructor(), {{nullptr, *label}});
}

}  // namespace

TEST(LabelConstruct, AnyNonEmptyName) {
  for (const char* name : {"intro", "fig-1", "with spaces", "a:b/c", "\u0413\u043b\u0430\u0432\u0430"})
    EXPECT_EQ(label_name_of(make_label(Value::str(name))), "\"" + std::string(name) + "\"");
  // Surrounding spaces are part of the name and are not trimmed.
  EXPECT_EQ(label_name_of(make_label(Value::str(" padded "))), "\" padded \"");
  // The empty name is reported at the call's span, 100, a wrong kind at the value's own span, 10.
  EXPECT_EQ(outcome(make_label(Value::str(""))), "error: label name must not be empty @100");
  EXPECT_EQ(outcome(make_label(Value::integer(1))), "error: expected string, found integer @10");
  EXPECT_EQ(run(*label_type_constructor(), {}), "error: missing argument: name @100");
  // Leftovers are refused before the empty name.
  EXPECT_EQ(run(*label_type_constructor(), {{nullptr, Value::str("")}, {nullptr, Value::str("x")}}),
            "error: unexpected argument @21");
}

TEST(LabelConstruct, EqualNamesEqualLabels) {
  auto a = make_label(Value::str("Intro")), b = make_label(Value::str("Intro"));
  auto lower = make_label(Value::str("intro"));
  ASSERT_TRUE(a && b && lower);
  EXPECT_TRUE(value_equal(*a, *b));
  EXPECT_FALSE(value_equal(*a, *lower));
  // Twelve packable characters live in the handle, thirteen in the interner.
  auto packed = make_label(Value::str("abcdefghijkl"));
  auto interned = make_label(Value::str("abcdefghijklm"));
  ASSERT_TRUE(packed && interned);
  EXPECT_TRUE(orvel::utils::PicoString::from_id(packed->as_label()).is_packed());
  EXPECT_FALSE(orvel::utils::PicoString::from_id(interned->as_label()).is_packed());
  EXPECT_EQ(label_name_of(packed), "\"abcdefghijkl\"");
  EXPECT_EQ(label_name_of(interned), "\"abcdefghijklm\"");
  // A symbol works as a name too, and gives a label equal to the one made from the same text as a
  // string.
  EXPECT_TRUE(value_equal(*interned, *make_label(Value::symbol_single("abcdefghijklm"))));
}
