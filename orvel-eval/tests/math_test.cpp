/*
 * Evaluates equations embedded in short code snippets and checks either the printed value or the
 * diagnostics. Printed cases reach into the equation through field access in code mode, so
 * expected strings are reprs, with their own quotes when the value is a string. The tests for
 * parenthesis flags and leaf spans instead cast content headers to their C++ element types. In
 * diagnostic text the hints follow their message after " | ", and a newline ends each error.
 */
#include <gtest/gtest.h>

#include <string>

#include "eval_run.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/math/equation.h"
#include "orvel-library/math/frac.h"

using namespace orvel;
using namespace orvel::eval;
using namespace orvel::eval::testing;
using library::Str;

namespace {

// `before` is code pasted directly in front of the equation, so it must bring its own separator,
// as in "let gx = 5; ". A run that fails must also leave no value; that check is not fatal, so the
// errors are returned either way.
std::string math_errors(const std::string& math, const std::string& before = "") {
  StringRun r = run_code(before + "$" + math + "$");
  EXPECT_EQ(r.value, "") << math;
  return r.errors;
}

// A library whose math scope holds `pi`, to tell the scopes apart.
const library::Library& math_library() {
  // Built on the first call and kept for the whole process, so the returned reference stays valid.
  // The global scope is the interim library's own, which has no `pi`; a lookup that finds "math
  // pi" must have gone through the math scope.
  static const library::Library lib = [] {
    library::Scope scope;
    library::scope_define_value(scope, Str("pi"), Value::str(Str("math pi")));
    return library::make_library(interim_library().global,
                                 library::new_module("math", std::move(scope)));
  }();
  return lib;
}

// Folds value and errors into one string, so a single comparison covers lookups that succeed and
// lookups that fail.
std::string math_scoped(const std::string& code) {
  StringRun r = eval_string(code, EvalMode::Code, library::Scope(), 0, &math_library());
  return r.errors.empty() ? r.value : r.errors;
}

}  // namespace

TEST(EvalMath, TextIdentifiersAndScripts) {
  // A lone letter becomes a symbol while digits become text. In `x'_1` the prime touches the base
  // and fills `tr`, but in `x_1'` it comes after the subscript, so the base has no `tr` of its
  // own. Block layout needs a space inside both dollar signs.
  expect_values({
      {"($x$.body.func(), $12$.body.func(), $\u00B2$.body.func(), $x'$.body.func())",
       "(symbol, text, text, attach)"},
      {"($x$.body.text, $12$.body.text, $\u00B2$.body.text)", "(\"x\", \"12\", \"\u00B2\")"},
      {"let e = $x^2$.body; (e.base.text, e.t.text, e.fields().keys())",
       "(\"x\", \"2\", (\"base\", \"t\"))"},
      // Only primes directly after the base are its top-right attachment.
      {"let e = $x'_1$.body; (e.tr.func(), e.tr.count, e.b.text, e.fields().keys())",
       "(primes, 1, \"1\", (\"base\", \"b\", \"tr\"))"},
      {"$x_1'$.body.fields().keys()", "(\"base\", \"b\")"},
      {"$x''''$.body.tr.count", "4"},
      {"let e = $a/b$.body; (e.func(), e.num.text, e.denom.text)", "(frac, \"a\", \"b\")"},
      {"($\u221Ax$.body.index, $\u221Bx$.body.index.text, $\u221Cx$.body.index.text, "
       "$\u221Cx$.body.radicand.text)",
       "(none, \"3\", \"4\", \"x\")"},
      {"let e = $(x)$.body; (e.func(), e.body.children.map(c => c.text))",
       "(lr, (\"(\", \"x\", \")\"))"},
      {"$x & y$.body.children.map(c => c.func())", "(symbol, space, align-point, space, symbol)"},
      {"$ x $.block", "true"},
      {"$x $.block", "false"},
  });
}

TEST(EvalMath, FractionsTellWrittenParentheses) {
  struct Case {
    const char* math;
    bool num, denom;
  };
  // One written pair is enough to set a flag: "((a))/b" reports true for the numerator just as
  // "(a+b)/c" does.
  for (Case c : {Case{"(a+b)/c", true, false}, Case{"a/(b)", false, true}, Case{"a/b", false, false},
                 Case{"((a))/b", true, false}}) {
    StringRun r = run_code(std::string("$") + c.math + "$.body");
    ASSERT_TRUE(r.result) << c.math << r.errors;
    library::ContentRef content = r.result->as_content();
    // The name check must come before the cast below, which does no checking of its own.
    ASSERT_EQ(content.elem->name, "frac") << c.math;
    const auto& frac = static_cast<const library::math::FracElem&>(*content.header);
    // Comparing with a filled optional means an unset flag fails too, even where false is
    // expected.
    EXPECT_EQ(frac.num_deparenthesized, std::optional<bool>(c.num)) << c.math;
    EXPECT_EQ(frac.denom_deparenthesized, std::optional<bool>(c.denom)) << c.math;
  }
}

// Leaves with the same text may share their element, yet each value keeps
// the span it was written at, a change to one reaches no other, and texts
// that fall on one remembered slot each keep their own kind and text.
TEST(EvalMath, RepeatedLeavesKeepTheirOwnSpansAndChanges) {
  MemoryWorld world;
  FileRun file = eval_file(world, "/leaves.orv", "$a + a + 2 + 2$");
  ASSERT_TRUE(file.module) << file.errors;
  // The file holds nothing but the equation, so the module's content is the equation element
  // itself and not a sequence around it.
  const auto& equation = static_cast<const library::math::EquationElem&>(
      *file.module->as_module()->content.as_content().header);
  const auto& items =
      static_cast<const library::SequenceElem&>(*equation.body.v.as_content().header)
          .children.items;
  // Seven leaves and the six spaces between them make 13 items: the letters sit at 0 and 4, the
  // digits at 8 and 12. The fatal check keeps the indexing below in range.
  ASSERT_EQ(items.size(), 13u);
  for (std::size_t at : {0u, 4u, 8u, 12u})
    EXPECT_NE(items[at].span(), library::kDetachedSpan) << at;
  EXPECT_NE(items[0].span(), items[4].span());
  EXPECT_NE(items[8].span(), items[12].span());

  // The copy may share its element with `items[0]`, so it is made unique before the label is
  // written. Without that step the label could show up on the original or on the equal leaf at 4.
  Value labelled = items[0];
  library::make_content_unique(labelled)->label = 7;
  EXPECT_FALSE(items[0].as_content().header->label.has_value());
  EXPECT_FALSE(items[4].as_content().header->label.has_value());
  // A separate run writes the same letter again, to show that a remembered leaf did not pick up
  // the label either.
  StringRun again = run_code("$a$.body");
  ASSERT_TRUE(again.result) << again.errors;
  EXPECT_FALSE(again.result->as_content().header->label.has_value());
  EXPECT_EQ(again.result->as_content().elem->name, "symbol");

  // Many more short texts than slots, twice, each keeping its kind and text.
  std::string math, expected;
  for (int i = 0; i < 300; ++i) {
    // Every third text is a number and the rest are single letters: "0 b c 3 e". Longer words
    // would be looked up as variables instead of becoming symbols.
    const bool number = i % 3 == 0;
    const std::string text = number ? std::to_string(i) : std::string(1, char('a' + i % 26));
    math += text + " ";
    // A space has no `text` field and falls back to the empty default, so it prints as "space:".
    // The expected string starts "text:0 space: symbol:b space: symbol:c".
    expected += std::string(i ? " space: " : "") + (number ? "text:" : "symbol:") + text;
  }
  // The second round starts from whatever the first one left remembered and must give the same
  // answer.
  for (int round = 0; round < 2; ++round) {
    StringRun r = run_code("$" + math + "$.body.children.map(c => repr(c.func()) + \":\" + " +
                           "c.fields().at(\"text\", default: \"\")).join(\" \")");
    EXPECT_EQ(r.value, "\"" + expected + "\"") << round << r.errors;
  }
}

TEST(EvalMath, UnknownNamesAndScopes) {
  // Several letters in a row are one name to look up, and the hints depend on why it failed: an
  // ordinary word, a literal keyword, or a name that only the standard library has.
  EXPECT_EQ(math_errors("ab"),
            "unknown variable: ab | if you meant to display multiple letters as is, try adding "
            "spaces between each letter: `a b` | or if you meant to display this as text, try "
            "placing it in quotes: `\"ab\"`\n");
  EXPECT_EQ(math_errors("none"),
            "unknown variable: none | if you meant to use a literal, try adding a hash before "
            "it: `#none`\n");
  EXPECT_EQ(math_errors("repr"),
            "unknown variable: repr | `repr` is not available directly in math, but is in the "
            "standard library | to access `repr` in code mode you can add a hash: `#repr` | or "
            "access `repr` in math mode by using the `std` module: `std.repr`\n");
  // Math arguments arrive as content, so `std.repr(1)` gives "[1]" and not "1".
  expect_values({
      {"let ab = (cd: (ef: \"v\")); $ab.cd.ef$.body.text", "\"v\""},
      {"$std.repr(1)$.body.text", "\"[1]\""},
  });
  // `pi` comes from the math scope unless a local binding shadows it.
  EXPECT_EQ(math_scoped("$pi$.body.text"), "\"math pi\"");
  EXPECT_EQ(math_scoped("let pi = \"local\"; $pi$.body.text"), "\"local\"");
  // The code lookup does not see the math scope.
  EXPECT_EQ(math_scoped("pi"), "unknown variable: pi\n");
}

TEST(EvalMathCalls, RowsAndNamedArguments) {
  // `fx` returns the repr of the arguments it received, which the equation then shows as text;
  // this makes the exact argument structure readable through `.body.text`.
  std::string fx = "let fx(..a) = repr(a); ";
  struct Case {
    const char* math;
    const char* args;
  };
  // A semicolon gathers the positional arguments before it into an array, and later ones form a
  // last row. Named arguments stay outside the rows, so `x: 1;` leaves an empty one. Spread items
  // join the row they stand in: `..#(1, 2), b;` gives (1, 2, [b]). After `#x` the semicolon makes
  // no rows.
  for (Case c : {
           Case{"fx(1, 2; 3, 4)", "arguments(([1], [2]), ([3], [4]))"},
           Case{"fx(a;)", "arguments(([a],))"},
           Case{"fx(;)", "arguments()"},
           Case{"fx(x: 1; a)", "arguments(x: [1], (), ([a],))"},
           Case{"fx(#x; y)", "arguments(2, [y])"},
           Case{"fx(a, x: 1)", "arguments(x: [1], [a])"},
           Case{"fx(x: 1, a)", "arguments(x: [1], [a])"},
           Case{"fx(a; b, c)", "arguments(([a],), ([b], [c]))"},
           Case{"fx(a, b)", "arguments([a], [b])"},
           Case{"fx(..#(1, 2), b; a)", "arguments((1, 2, [b]), ([a],))"},
           Case{"fx(..#(k: 1), a)", "arguments(k: 1, [a])"},
       }) {
    StringRun r = run_code(fx + "let x = 2; $" + c.math + "$.body.text");
    EXPECT_EQ(r.errors, "") << c.math;
    // `r.value` is the repr of a string, so the expected text goes through the same repr to gain
    // matching quotes.
    EXPECT_EQ(r.value, library::repr_string(Value::str(Str(c.args)))) << c.math;
  }
}

TEST(EvalMathCalls, NotAFunctionAndRefusals) {
  // Calling a value that is not a function shows the value followed by the parenthesised group,
  // whose comma and space are kept as children.
  expect_values({
      {"let gx = 5; let e = $gx(a, b)$.body; (e.children.at(0).text, e.children.at(1).func())",
       "(\"5\", lr)"},
      {"let gx = 5; $gx(a, b)$.body.children.at(1).body.children.map(c => c.func())",
       "(symbol, symbol, symbol, space, symbol, symbol)"},
      {"let arr = (1, 2); $arr.len()$.body.text", "\"2\""},
  });
  // Both misuses are reported from one run, in written order.
  EXPECT_EQ(math_errors("gx(x: 1, ..y)", "let gx = 5; "),
            "named-argument syntax can only be used with functions | `gx` is not a function | to "
            "render the colon as text, escape it: `x\\: 1`\n"
            "spread-argument syntax can only be used with functions | `gx` is not a function | to "
            "render the dots as text, add a space: `.. y`\n");
  // A failing positional argument is the only error.
  EXPECT_EQ(math_errors("gx(x: 1, #nope)", "let gx = 5; "), "unknown variable: nope\n");
  EXPECT_EQ(math_errors("arr.push(1)", "let arr = (1,); "),
            "cannot call mutating methods in math | try using code mode to call the method: "
            "`#arr.push(1)`\n");
  // `nope` is undefined, yet only the refusal is reported: the method is rejected without its
  // arguments' errors surfacing. The hint repeats the call as it was written.
  EXPECT_EQ(math_errors("tbl.insert(#nope, 1)", "let tbl = (:); "),
            "cannot call mutating methods in math | try using code mode to call the method: "
            "`#tbl.insert(#nope, 1)`\n");
  EXPECT_EQ(math_errors("fx(..#5)", "let fx(..a) = a; "), "cannot spread integer\n");
}
