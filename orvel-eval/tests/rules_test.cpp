/*
 * Checks set and show rules by evaluating code snippets and comparing the printed result, the
 * errors or the warnings. A rule acts on what follows it in its block, which the expected reprs
 * show as a styled wrapper or as replaced content.
 */
#include <gtest/gtest.h>

#include "eval_run.h"

using namespace orvel;
using namespace orvel::eval;
using namespace orvel::eval::testing;

TEST(EvalRules, SetAndShowValues) {
  // In `show heading: set text(red) if false` the condition belongs to the inner set rule, so the
  // show rule still wraps `[a]`, unlike a bare set rule with a false condition.
  expect_values({
      // A false condition evaluates neither the target nor the arguments.
      {"set undefined-name(also-undefined) if false", "[]"},
      {"{ set text(red) }", "styled(child: [], ..)"},
      {"[a]; set text(red); [b]", "sequence([a], styled(child: [b], ..))"},
      {"show: it => [X#it]; [a]", "sequence([X], [a])"},
      {"show: [gone]; [a]", "[gone]"},
      {"show heading: set text(red) if false; [a]", "styled(child: [a], ..)"},
      {"show regex(\"a\"): x => x; [a]", "styled(child: [a], ..)"},
  });
}

TEST(EvalRules, Errors) {
  // Conditions must be real booleans, so 1 is refused. A local `text` hides the element function,
  // which adds the `std.text` hint.
  expect_errors({
      {"set text(red) if 1", "expected boolean, found integer"},
      {"set str(1)", "only element functions can be used in set rules"},
      {"let text = 1; set text(red)",
       "expected function, found integer | use `std.text` to access the shadowed standard "
       "library function"},
      {"let text = 1; show text: it => it",
       "expected symbol, string, label, function, regex, or selector, found integer | use "
       "`std.text` to access the shadowed standard library function"},
      {"let text = 1; text(red)",
       "expected function, found integer | use `std.text` to access the shadowed standard "
       "library function"},
      {"set text(red, foo: 1)", "unexpected argument: foo"},
      {"show \"\": x => x", "text selector is empty"},
      {"show regex(\"\"): x => x", "regex selector is empty"},
      {"show regex(\"a*\"): x => x", "regex matches empty text"},
      {"show str: x => x", "only element functions can be used as selectors"},
      {"show heading: 5", "expected content or function, found integer"},
  });
}

TEST(EvalRules, ShowPageWarns) {
  // The rule is accepted without an error, so the warning alone tells that it does nothing.
  StringRun r = run_code("show page: set text(red)");
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.warnings,
            "`show page` is not supported and has no effect | customize pages with `set "
            "page(..)` instead\n");
}
