// Accents: the cast of the accent, its defaults, and the accent functions.
#include "orvel-library/math/accent.h"

#include <gtest/gtest.h>

#include "../layout/elem_call.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/equal.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/math/tables.h"
#include "../foundations/value_makers.h"

using namespace orvel::library;
using namespace orvel::library::testing;

namespace {

using orvel::library::testing::text;
using orvel::library::testing::str;

// The accent stored for the given accent argument, or the error.
std::string accent_of(Value accent) {
  // The base is always a valid "x", so an error can only come from the accent. As second argument
  // it carries the position 11 seen in the expected errors.
  auto made = construct_elem(element_record<math::AccentElem>(),
                             make_args({{nullptr, text("x")}, {nullptr, std::move(accent)}}));
  if (!made) return outcome(made);
  return own_field(*made, "accent");
}

}  // namespace

TEST(MathAccent, TheAccentCast) {
  struct Case {
    Value given;
    const char* stored;
  };
  // A string with a known combining form is stored as that mark: "^" becomes U+0302. "x" has none
  // and is stored unchanged. The arrow followed by U+FE0E passes as one character although it is
  // two code points. Content must be a symbol element, so text content fails even for a single
  // "x".
  const Case cases[] = {
      {str("^"), "\"\\u{302}\""},
      {str("\u2192"), "\"\\u{20d7}\""},
      {str("\u0303"), "\"\\u{303}\""},
      {str("x"), "\"x\""},
      {str("\u2212"), "\"\\u{305}\""},
      {str("\u2194\uFE0E"), "\"\\u{20e1}\""},
      {str("ab"), "error: expected exactly one character @11"},
      {str(""), "error: expected exactly one character @11"},
      {Value::symbol_single("\u2192"), "\"\\u{20d7}\""},
      {symbol_element_content("\u2192"), "\"\\u{20d7}\""},
      {symbol_element_content("x"), "\"x\""},
      {symbol_element_content("ab"), "error: expected a single-codepoint symbol @11"},
      {text("x"), "error: expected a single-codepoint symbol @11"},
      {Value::none(), "error: expected a single-codepoint symbol @11"},
      {Value::integer(1), "error: expected string or content, found integer @11"},
  };
  // accent_of takes its argument by value, which leaves c.given intact for the failure message.
  for (const Case& c : cases) EXPECT_EQ(accent_of(c.given), c.stored) << repr_string(c.given);
}

TEST(MathAccent, LookupOfMarksAndForms) {
  struct Case {
    const char* text;
    char32_t mark;  // 0: none
  };
  // The whole text has to match: a mark maps to itself, but two marks in a row give none. U+FE0E
  // after the arrow is accepted and U+FE0F is not. "x" finds nothing here, so storing it unchanged
  // is done by the cast and not by this lookup.
  const Case cases[] = {
      {"\u0060", U'\u0300'}, {"-", U'\u0305'},         {"\u2013", U'\u0305'},
      {"\u2194\uFE0E", U'\u20E1'}, {"\u2192", U'\u20D7'}, {"\u02DC", U'\u0303'},
      {"\u22C5", U'\u0307'}, {"\u20DB", U'\u20DB'},    {"\u27F7", U'\u20E1'},
      {"\u21C0", U'\u20D1'}, {"\u0302", U'\u0302'},    {"x", 0},
      {"", 0},               {"\u0302\u0302", 0},      {"\u2194\uFE0F", 0},
  };
  for (const Case& c : cases) {
    auto mark = lookup_accent_variant(c.text);
    // An absent result is folded to 0, so one comparison covers hits and misses.
    EXPECT_EQ(mark.value_or(0), c.mark) << c.text;
  }
}

TEST(MathAccent, FieldsDefaultsAndDebugForm) {
  const ElementRecord& rec = element_record<math::AccentElem>();
  EXPECT_EQ(rec.capabilities, CapabilitySet{Capability::MathOnly});
  Value accent = made(rec, {{nullptr, text("x")}, {nullptr, str("^")}});
  // own_field shows what was stored on the element, read_field what a reader gets once defaults
  // are applied. An omitted size is therefore "unset" in one and "100% + 0pt" in the other.
  EXPECT_EQ(own_field(accent, "size"), "unset");
  EXPECT_EQ(read_field(accent, "size"), "100% + 0pt");
  EXPECT_EQ(read_field(accent, "dotless"), "true");
  EXPECT_EQ(rec.debug(*accent.as_content().header),
            "AccentElem { base: Text(x), accent: Accent('\u0302'), size: None, dotless: None }");
  // With both arguments absent, the next call reports base, the first in order.
  EXPECT_EQ(call(rec, {{nullptr, text("x")}}), "error: missing argument: accent @100");
  EXPECT_EQ(call(rec, {}), "error: missing argument: base @100");
  // The integer 0 is not converted to false.
  EXPECT_EQ(call(rec, {{nullptr, text("x")}, {nullptr, str("^")}, {"dotless", Value::integer(0)}}),
            "error: expected boolean, found integer @12");
  // Two accents are one when their characters are.
  EXPECT_TRUE(value_equal(accent, made(rec, {{nullptr, text("x")}, {nullptr, str("\u0302")}})));
}

TEST(MathAccent, AccentFunctionsBuildWhatTheConstructorBuilds) {
  const FunctionRecord* hat = accent_function(U'\u0302');
  // Fatal, because the record is dereferenced below.
  ASSERT_NE(hat, nullptr);
  auto called = call_native(*hat, make_args({{nullptr, text("x")}}));
  ASSERT_TRUE(called.ok());
  Value constructed = made(element_record<math::AccentElem>(), {{nullptr, text("x")}, {nullptr, str("^")}});
  EXPECT_TRUE(value_equal(*called, constructed));
  // Values that compare equal must also hash alike.
  EXPECT_EQ(hash128_of(*called), hash128_of(constructed));
  // The ratio 2.0 is stored as the relative length 200% + 0pt, and dotless is left out of the
  // printout because it was not set.
  EXPECT_EQ(run(*hat, {{nullptr, text("x")}, {"size", Value::ratio({2.0})}}),
            "accent(base: [x], accent: \"\\u{302}\", size: 200% + 0pt)");
  // The function already fixes its accent, so a second positional argument has no parameter to go
  // to.
  EXPECT_EQ(run(*hat, {{nullptr, text("x")}, {nullptr, text("y")}}),
            "error: unexpected argument @21");
}
