/*
 * Fixes the exact wording of error messages about missing keys, unknown variables and fields, and
 * the stop on a reference count overflow. Hinted messages hold the message first and its hints
 * after it; a helper joins them so that one string covers texts, number and order.
 */
#include <gtest/gtest.h>

#include <string>

#include "orvel-library/foundations/value_errors.h"
#include "support/expect.h"

using namespace orvel::library;

namespace {

std::string hint_list(const HintedMessage& m) {
  std::string out;
  for (const Str& part : m) out += (out.empty() ? "" : " | ") + part.str();
  return out;
}

}  // namespace

TEST(ValueErrors, KeysAreQuotedAsLiterals) {
  EXPECT_EQ(dict_missing_key_error("b").view(), "dictionary does not contain key \"b\"");
  // The key is escaped like a string literal: the quote and the line break each come out as a
  // backslash sequence, so the message stays on one line.
  EXPECT_EQ(dict_missing_key_error("q\"\n").view(), "dictionary does not contain key \"q\\\"\\n\"");
  EXPECT_EQ(dict_key_no_default_error("q\"").view(),
            "dictionary does not contain key \"q\\\"\" and no default value was specified");
  // The argument's type chooses the wording: an integer is a positional index, a string view a
  // named argument.
  EXPECT_EQ(args_key_no_default_error(int64_t{-3}).view(),
            "no positional argument at index -3 and no default value was specified");
  EXPECT_EQ(args_key_no_default_error(std::string_view("a\\b")).view(),
            "no named argument \"a\\\\b\" and no default value was specified");
}

TEST(ValueErrors, SubtractionHint) {
  EXPECT_EQ(hint_list(unknown_variable_error("ab")), "unknown variable: ab");
  EXPECT_EQ(hint_list(unknown_variable_error("a-b")),
            "unknown variable: a-b | if you meant to use subtraction, try adding spaces around "
            "the minus sign: `a - b`");
  // With two hyphens the hint turns to the plural "signs" and spaces each of them.
  EXPECT_EQ(hint_list(unknown_variable_error("a-b-c")),
            "unknown variable: a-b-c | if you meant to use subtraction, try adding spaces around "
            "the minus signs: `a - b - c`");
}

TEST(ValueErrors, MathHints) {
  // The literal hint wins even though the flag is true; for `calc` the same flag brings the
  // standard library hints, and without it the letters and quotes hints follow.
  EXPECT_EQ(hint_list(unknown_math_variable_error("true", true)),
            "unknown variable: true | if you meant to use a literal, try adding a hash before "
            "it: `#true`");
  EXPECT_EQ(hint_list(unknown_math_variable_error("calc", true)),
            "unknown variable: calc | `calc` is not available directly in math, but is in the "
            "standard library | to access `calc` in code mode you can add a hash: `#calc` | or "
            "access `calc` in math mode by using the `std` module: `std.calc`");
  EXPECT_EQ(hint_list(unknown_math_variable_error("abc", false)),
            "unknown variable: abc | if you meant to display multiple letters as is, try adding "
            "spaces between each letter: `a b c` | or if you meant to display this as text, try "
            "placing it in quotes: `\"abc\"`");
  // Letters are spaced by code point, not by byte.
  HintedMessage greek = unknown_math_variable_error("\u03b1\u03b2", false);
  // Each Greek letter takes two bytes in UTF-8, so spacing by bytes would split them. Index 1 is
  // the first hint, after the message.
  EXPECT_NE(greek[1].view().find("`\u03b1 \u03b2`"), std::string_view::npos);
}

TEST(ValueErrors, ConstantsAndFields) {
  EXPECT_EQ(constant_mutation_error("calc").view(), "cannot mutate a constant: calc");
  EXPECT_EQ(fields_on_type_error(type_of_value(Value::integer(5))).view(),
            "cannot access fields on type integer");
  // Unlike the dictionary keys above, the field name goes in as it is, with its inner quote not
  // escaped.
  EXPECT_EQ(missing_field_error(type_of_value(Value::length({})), "fo\"o").view(),
            "length does not contain field \"fo\"o\"");
}

TEST(ValueErrors, ContentReferenceOverflowStops) {
  try {
    content_ref_count_overflow(Value::integer(1));
    // Reached only if the call returns, which would mean the overflow went unnoticed.
    FAIL() << "expected a stop";
  } catch (const support::InvariantFailure& e) {
    EXPECT_NE(std::string(e.what()).find("reference count overflow"), std::string::npos);
  }
}
