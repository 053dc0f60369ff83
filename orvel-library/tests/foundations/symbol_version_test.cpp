/*
 * Calls the native constructors of symbols and versions, and the version method `at`, with
 * argument lists as a script would pass them, and compares results or full error texts. The
 * expected spans follow from an argument's position: its value sits at 10 plus the index, the
 * argument itself at 20 plus the index, and the call at 100. An error's span therefore shows which
 * of the three it was reported on. Several cases also fix the order in which multiple failures are
 * listed.
 */
#include <gtest/gtest.h>

#include <string>

#include "native_call.h"
#include "orvel-library/foundations/symbol.h"
#include "orvel-library/foundations/version.h"
#include "value_makers.h"

namespace orvel::library {
namespace {

using testing::kCallSpan;
using testing::make_args;

Value s(const char* text) { return Value::str(Str(text)); }
using orvel::library::testing::array;
Value i(int64_t n) { return Value::integer(n); }

// Every diagnostic as "message @span | hint", one per line.
std::string errors(const SourceResult<Value>& r) {
  // A success gives just "ok", so a case that should fail but passes shows up as a plain text
  // mismatch.
  if (r) return "ok";
  std::string out;
  for (const Diagnostic& d : r.error()) {
    if (!out.empty()) out += "\n";
    out += d.message.str() + " @" + std::to_string(d.span);
    for (const auto& h : d.hints) out += " | " + h.text.str();
  }
  return out;
}

// A null name makes an argument positional; any other name makes it a named one.
SourceResult<Value> symbol(std::initializer_list<std::pair<const char*, Value>> items) {
  return testing::call_native(*symbol_type_constructor(), make_args(items));
}

TEST(SymbolConstruct, BuildsTheVariantsInArgumentOrder) {
  auto r = symbol({{nullptr, s("x")}, {nullptr, array({s("a"), s("y")})}});
  ASSERT_TRUE(r) << errors(r);
  // The constructor yields a record with its own variant list, where a bare string stands for the
  // variant without modifiers and an array is a pair of modifiers and value.
  ASSERT_EQ(r->symbol_kind(), SymbolKind::Modified);
  const SymbolRecord& rec = *r->symbol_record();
  ASSERT_EQ(rec.owned.size(), 2u);
  EXPECT_EQ(rec.owned[0].modifiers.str(), "");
  EXPECT_EQ(rec.owned[0].value.str(), "x");
  EXPECT_EQ(rec.owned[1].modifiers.str(), "a");
  EXPECT_EQ(rec.owned[1].value.str(), "y");
  EXPECT_FALSE(rec.owned[1].deprecation);
  EXPECT_EQ(rec.applied.str(), "");
}

TEST(SymbolConstruct, AcceptsOneClusterAndIdentifierModifiers) {
  // One cluster may be several code points: a letter with a combining accent, two regional
  // indicators forming one flag, and a heart with a variation selector all count as one.
  for (const char* v : {"x", "e\u0301", "\U0001F1E9\U0001F1EA", "\u2764\uFE0F"})
    EXPECT_EQ(errors(symbol({{nullptr, s(v)}})), "ok") << v;
  // The dot separates modifiers, so this is the pair "a-b" and "_c"; hyphens and a leading
  // underscore are allowed in a name.
  EXPECT_EQ(errors(symbol({{nullptr, array({s("a-b._c"), s("x")})}})), "ok");
  // A symbol contributes its current text.
  EXPECT_EQ(errors(symbol({{nullptr, Value::symbol_single("\u2192")}})), "ok");
}

TEST(SymbolConstruct, Failures) {
  using Items = std::initializer_list<std::pair<const char*, Value>>;
  struct Case {
    Items items;
    std::string want;
  };
  const std::string cluster = " | variant value must be exactly one grapheme cluster";
  // Empty modifiers come from splitting at dots: "a.", ".a" and "a..b" each contain one empty
  // piece. A duplicate is reported on the later argument, and the hint about order appears only
  // when the spelling differs, as with "a.b" and "b.a". Within one variant the value's failure
  // precedes the modifier's. In the last case "xy" is an invalid value but still takes the default
  // place, so "z" at 12 is a duplicate default.
  const Case cases[] = {
      {{}, "expected at least one variant @100"},
      {{{nullptr, s("x")}, {"foo", i(1)}}, "unexpected argument: foo @21"},
      {{{nullptr, s("xy")}}, "invalid variant value: \"xy\" @10" + cluster},
      {{{nullptr, s("")}}, "invalid variant value: \"\" @10" + cluster},
      {{{nullptr, array({s("a"), s("x"), s("y")})}},
       "variant array must contain exactly two entries @10"},
      {{{nullptr, array({s("a")})}}, "variant array must contain exactly two entries @10"},
      {{{nullptr, i(1)}}, "expected string or array, found integer @10"},
      {{{nullptr, array({i(1), s("x")})}}, "expected string, found integer @10"},
      {{{nullptr, array({s("a."), s("x")})}}, "invalid symbol modifier: \"\" @10"},
      {{{nullptr, array({s(".a"), s("x")})}}, "invalid symbol modifier: \"\" @10"},
      {{{nullptr, array({s("a..b"), s("x")})}}, "invalid symbol modifier: \"\" @10"},
      {{{nullptr, array({s("1a"), s("x")})}}, "invalid symbol modifier: \"1a\" @10"},
      {{{nullptr, array({s("a.a"), s("x")})}},
       "duplicate modifier within variant: \"a\" @10 | modifiers are not ordered, so each one "
       "may appear only once"},
      {{{nullptr, s("x")}, {nullptr, s("y")}}, "duplicate default variant @11"},
      {{{nullptr, array({s("a.b"), s("x")})}, {nullptr, array({s("a.b"), s("y")})}},
       "duplicate variant: \"a.b\" @11"},
      {{{nullptr, array({s("a.b"), s("x")})}, {nullptr, array({s("b.a"), s("y")})}},
       "duplicate variant: \"b.a\" @11 | variants with the same modifiers are identical, "
       "regardless of their order"},
      // One variant, two failures; then failures of several variants.
      {{{nullptr, array({s("a."), s("xy")})}},
       "invalid variant value: \"xy\" @10" + cluster + "\ninvalid symbol modifier: \"\" @10"},
      {{{nullptr, i(1)}, {nullptr, s("x")}, {nullptr, array({s("a")})}},
       "expected string or array, found integer @10\nvariant array must contain exactly two "
       "entries @12"},
      {{{nullptr, s("xy")}, {nullptr, array({s("1"), s("x")})}, {nullptr, s("z")}},
       "invalid variant value: \"xy\" @10" + cluster + "\ninvalid symbol modifier: \"1\" @11\n"
       "duplicate default variant @12"},
  };
  for (const Case& c : cases) EXPECT_EQ(errors(symbol(c.items)), c.want);
}

SourceResult<Value> symbol_version_version(std::initializer_list<std::pair<const char*, Value>> items) {
  return testing::call_native(*version_type_constructor(), make_args(items));
}

// Calls `at` as a plain function from the version type's scope, so the version itself is the first
// positional argument and the index the second.
std::string symbol_version_at(std::initializer_list<std::pair<const char*, Value>> items) {
  return testing::outcome(testing::call_native(
      testing::scope_function(version_type_scope(), "at"), make_args(items)));
}

TEST(VersionConstruct, Components) {
  EXPECT_EQ(testing::outcome(symbol_version_version({})), "version()");
  // Integers and arrays may be mixed; arrays are flattened in place, so (1, 2), 3 and (4) give
  // four components.
  EXPECT_EQ(testing::outcome(symbol_version_version({{nullptr, array({i(1), i(2)})}, {nullptr, i(3)},
                                      {nullptr, array({i(4)})}})),
            "version(1, 2, 3, 4)");
  // The largest 32-bit unsigned number is the largest component; one more is refused in the
  // failure cases below.
  EXPECT_EQ(testing::outcome(symbol_version_version({{nullptr, i(4294967295)}})), "version(4294967295)");
}

TEST(VersionConstruct, FailuresAreAllReported) {
  using Items = std::initializer_list<std::pair<const char*, Value>>;
  struct Case {
    Items items;
    std::string want;
  };
  // Failures are collected across arguments but an array stops at its first: in (1, -2, "x") only
  // -2 is reported, while -1 and "x" as separate arguments give two lines. Arrays flatten one
  // level only, so an array inside an array is an error.
  const Case cases[] = {
      {{{nullptr, i(-1)}}, "number must be at least zero @10"},
      {{{nullptr, i(4294967296)}}, "number too large @10"},
      {{{nullptr, Value::float_(1.5)}}, "expected integer or array, found float @10"},
      {{{nullptr, s("1")}}, "expected integer or array, found string @10"},
      {{{nullptr, array({array({i(1)})})}}, "expected integer, found array @10"},
      {{{nullptr, array({i(1), i(-2), s("x")})}}, "number must be at least zero @10"},
      {{{nullptr, i(-1)}, {nullptr, s("x")}},
       "number must be at least zero @10\nexpected integer or array, found string @11"},
      {{{nullptr, i(1)}, {"major", i(2)}}, "unexpected argument: major @21"},
  };
  for (const Case& c : cases) EXPECT_EQ(errors(symbol_version_version(c.items)), c.want);
}

TEST(VersionAt, IndexesFromBothEnds) {
  Value v12 = *symbol_version_version({{nullptr, i(1)}, {nullptr, i(2)}});
  EXPECT_EQ(symbol_version_at({{nullptr, v12}, {nullptr, i(0)}}), "1");
  // An index past the end reads as 0 and is no error, as for an empty version below.
  EXPECT_EQ(symbol_version_at({{nullptr, v12}, {nullptr, i(5)}}), "0");
  // Negative indexes count from the end: with two components, -1 means position 1 and gives 2, and
  // -3 would mean position -1, which is out of bounds.
  EXPECT_EQ(symbol_version_at({{nullptr, v12}, {nullptr, i(-1)}}), "2");
  EXPECT_EQ(symbol_version_at({{nullptr, v12}, {nullptr, i(-2)}}), "1");
  EXPECT_EQ(symbol_version_at({{nullptr, v12}, {nullptr, i(-3)}}),
            "error: component index out of bounds (index: -3, len: 2) @100");
  // The smallest 64-bit integer has no positive counterpart, so this catches an implementation
  // that negates the index; the message must still print it whole.
  EXPECT_EQ(symbol_version_at({{nullptr, v12}, {nullptr, i(INT64_MIN)}}),
            "error: component index out of bounds (index: -9223372036854775808, len: 2) @100");
  EXPECT_EQ(symbol_version_at({{nullptr, *symbol_version_version({})}, {nullptr, i(0)}}), "0");
  EXPECT_EQ(symbol_version_at({{nullptr, v12}}), "error: missing argument: index @100");
  // The surplus argument is reported on its own span, 20 plus index 2, not on its value's span.
  EXPECT_EQ(symbol_version_at({{nullptr, v12}, {nullptr, i(0)}, {nullptr, i(1)}}),
            "error: unexpected argument @22");
  EXPECT_EQ(symbol_version_at({{nullptr, i(1)}, {nullptr, i(0)}}),
            "error: expected version, found integer @10");
}

}  // namespace
}  // namespace orvel::library
