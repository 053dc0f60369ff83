#include <gtest/gtest.h>

#include <string>

#include "eval_run.h"

using namespace orvel;
using namespace orvel::eval;
using namespace orvel::eval::testing;

namespace {

void expect_cases(std::initializer_list<CodeCase> values, std::initializer_list<CodeCase> errors) {
  expect_values(values);
  expect_errors(errors);
}

}  // namespace

TEST(EvalFlow, Conditionals) {
  expect_cases(
      {
          {"if false { 1 }", "none"},
          {"if false { 1 } else if true { 2 }", "2"},
          {"if 1 < 2 [a] else [b]", "[a]"},
      },
      {
          {"if 1 {}", "expected boolean, found integer"},
      });
}

TEST(EvalFlow, WhileLoops) {
  expect_cases(
      {
          {"while true { break }", "none"},
          {"let x = false; while true { if x { break }; x = true }", "none"},
          {"let i = 0; while i < 3 { i += 1; [x] }", "sequence([x], [x], [x])"},
          {"let i = 0; while i < 10000 { i += 1 }; i", "10000"},
          {"let (i, s) = (0, \"\"); while i < 5 { i += 1; if i == 2 { continue }; s += str(i) }; s",
           "\"1345\""},
          {"let (i, s) = (0, 0); while i < 4 { i += 1; s += i }; s", "10"},
      },
      {
          {"while true {}", "condition is always true"},
          {"while true { continue }", "condition is always true"},
          {"while 1 {}", "expected boolean, found integer"},
          {"let i = 0; while i < 10001 { i += 1 }", "loop seems to be infinite"},
          {"let i = 0; while i < 3 { i += 1; if i == 1 { 1 } else { [a] } }",
           "cannot join integer with content"},
          // A body's names live for one step, whether it defines them
          // directly or in a nested block.
          {"let n = 0; while n < 2 { let m = n; n += 1 }; m", "unknown variable: m"},
          {"let n = 0; while n < 2 { n += 1; { let m = n } }; m", "unknown variable: m"},
      });
}

TEST(EvalFlow, ForLoops) {
  expect_cases(
      {
          {"for c in \"ab\" { c + c }", "\"aabb\""},
          {"let n = 0; for c in \"e\\u{301}x\" { n += 1 }; n", "2"},
          {"for b in bytes(\"ab\") { (b,) }", "(97, 98)"},
          {"for (k, v) in (a: 1, b: 2) { (k, v) }", "(\"a\", 1, \"b\", 2)"},
          {"for p in (a: 1) { (p,) }", "((\"a\", 1),)"},
          {"for x in (1, 2, 3) { if x == 2 { break }; (x,) }", "(1,)"},
          {"let a = (1, 2); for x in a { a.push(x) }; a", "(1, 2, 1, 2)"},
          {"for x in (1,) {}; let x = 2; x", "2"},
          {"for x in range(3) { for y in range(3) { if y == 1 { break }; (x,) } }", "(0, 1, 2)"},
          // The loop variable's binding is reused from step to step: a step
          // that changes or shadows it, or a closure that captures it, must
          // not leak into the next step.
          {"for x in (1, 2, 3) { x += 10; (x,) }", "(11, 12, 13)"},
          {"for x in (1, 2) { let x = x * 10; (x,) }", "(10, 20)"},
          {"let fs = (); for x in (1, 2) { x += 1; fs.push(() => x) }; fs.map(f => f())", "(2, 3)"},
          {"for x in (1, 2) [#x]", "sequence([1], [2])"},
          // Bodies that define no names, and ones that do so only in a
          // nested block, see and change the variables around the loop.
          {"let s = 0; for i in range(4) { s += i }; s", "6"},
          {"let out = (); for i in (1, 2) { out.push(i); (i * 2,) }", "(2, 4)"},
          {"let x = 1; for i in (1, 2) { { let x = 5 }; x += i }; x", "4"},
          {"let x = 1; let c = for i in (1, 2) [#{ x += i }]; x", "4"},
      },
      {
          {"for (a, b) in \"xy\" {}", "cannot destructure values of string"},
          {"for x in 5 {}", "cannot loop over integer"},
          {"for (x) in \"ab\" {}", "cannot loop over string"},
          {"for x in (1,) {}; x", "unknown variable: x"},
          {"for i in (1, 2) { let k = i }; k", "unknown variable: k"},
          {"for i in (1, 2) { if true { let k = i } }; k", "unknown variable: k"},
          {"for i in (1, 2) [#let k = i]; k", "unknown variable: k"},
      });
}

// A loop over a call of `range` walks the numbers without making their
// array; whatever the call or the loop gives, value or errors, is what the
// same loop over the array itself (the call in parentheses) gives.
TEST(EvalFlow, ForLoopsOverRangeCallsGiveWhatTheArrayGives) {
  struct Case {
    const char* head;  // between `for` and the body
    const char* body;
    const char* expected;  // the repr, or the errors
  };
  const Case cases[] = {
      {"i in range(4)", "{ (i,) }", "(0, 1, 2, 3)"},
      {"i in range(2, 5)", "{ (i,) }", "(2, 3, 4)"},
      {"i in range(5, 2)", "{ (i,) }", "none"},
      {"i in range(0)", "{ (i,) }", "none"},
      {"i in range(1, 5, inclusive: true)", "{ (i,) }", "(1, 2, 3, 4, 5)"},
      {"i in range(10, 0, step: -3)", "{ (i,) }", "(10, 7, 4, 1)"},
      {"i in range(-2, step: -1, inclusive: true)", "{ (i,) }", "(0, -1, -2)"},
      // The step past the last number would overflow.
      {"i in range(9223372036854775800, 9223372036854775807, step: 3)",
       "{ (i - 9223372036854775800,) }", "(0, 3, 6)"},
      {"i in range(6)", "{ if i == 3 { break }; if i == 1 { continue }; (i,) }", "(0, 2)"},
      {"i in range(3)", "[#i]", "sequence([0], [1], [2])"},
      {"_ in range(3)", "[x]", "sequence([x], [x], [x])"},
      {"i in range(2)", "{ let j = i * 2; (j,) }", "(0, 2)"},
      {"(a, b) in range(2)", "{}", "cannot destructure integer"},
      // The same function under another name; other callees.
      {"i in { let r = range; r }(3)", "{ (i,) }", "(0, 1, 2)"},
      {"i in array.range(2)", "{ (i,) }", "(0, 1)"},
      {"i in range.with(1)(3)", "{ (i,) }", "(1, 2)"},
      {"i in int(3)", "{}", "cannot loop over integer"},
      {"i in missing(3)", "{}", "unknown variable: missing"},
      {"i in 5(3)", "{}", "expected function, found integer"},
      // The call's errors, in the order the call finds them.
      {"i in range()", "{}", "missing argument: end"},
      {"i in range(1, 2, step: 0)", "{}", "number must not be zero"},
      {"i in range(1, step: \"x\")", "{}", "expected integer, found string"},
      {"i in range(\"a\")", "{}", "expected integer, found string"},
      {"i in range(1, 2, 3)", "{}", "unexpected argument"},
      {"i in range(1, foo: 2)", "{}", "unexpected argument: foo"},
      {"i in range(0, 67108865, foo: 2)", "{}", "the result is too large"},
      {"i in range(1, 2, inclusive: 1)", "{}", "expected boolean, found integer"},
  };
  for (const Case& c : cases) {
    std::string head = c.head;
    std::string paren = head;
    std::size_t in = paren.find(" in ") + 4;
    paren.insert(in, "(");
    paren += ")";
    StringRun lazy = run_code("for " + head + " " + c.body);
    StringRun array = run_code("for " + paren + " " + c.body);
    expect_same_run(lazy, array, head);
    std::string got = lazy.errors.empty() ? lazy.value : lazy.errors.substr(0, lazy.errors.size() - 1);
    EXPECT_EQ(got, c.expected) << head;
  }
  // As many numbers as an array may hold: the loop needs none of the room.
  expect_values({{"let n = 0; for i in range(67108864) { n += 1; if i == 2 { break } }; n", "3"}});
  // A function of that name shadowing the library's is called as usual.
  expect_values({{"let range(n) = (7, 8); for i in range(3) { (i,) }", "(7, 8)"}});
}

// A body block of one expression gives, warns and fails as the same block
// with a trailing `none` does, which joins nothing and ends no earlier.
TEST(EvalFlow, OneExpressionBodiesGiveWhatLongerOnesGive) {
  struct Case {
    const char* before;  // up to the body's expression
    const char* expr;
    const char* after;  // from the body's end
  };
  const Case cases[] = {
      {"for i in range(3) { ", "(i,)", " }"},
      {"for i in range(3) { ", "[#i]", " }"},
      {"for i in range(3) { ", "i", " }"},
      {"let s = 0; for i in range(4) { ", "s += i", " }; s"},
      {"let a = (); for i in (1, 2) { ", "a.push(i)", " }; a"},
      {"for i in range(5) { ", "if i == 2 { break } else { (i,) }", " }"},
      {"for i in range(3) { ", "if i == 1 { continue }", " }"},
      {"let f() = { for i in (1, 2) { ", "return i", " } }; f()"},
      {"let f() = { for i in (1, 2) { ", "{ [a]; return i }", " } }; f()"},
      {"let f() = { for i in (1, 2) { ", "{ [a]; counter(\"c\").step(); return i }", " } }; f()"},
      {"for i in range(2) { ", "missing", " }"},
      {"for i in range(2) { ", "set text(red)", " }"},
      {"for i in range(2) { ", "show: it => it", " }"},
      {"let i = 0; while i < 3 { ", "i += 1", " }; i"},
      {"let i = 0; while i < 3 { ", "{ i += 1; (i,) }", " }"},
  };
  for (const Case& c : cases) {
    std::string one = std::string(c.before) + c.expr + c.after;
    std::string two = std::string(c.before) + c.expr + "; none" + c.after;
    StringRun a = run_code(one);
    StringRun b = run_code(two);
    expect_same_run(a, b, one);
  }
}

// The names a loop's steps read and assign find what a body with a scope
// of its own finds: the same body after a definition of its own, so that
// each step looks every name up afresh. Names shadowed in nested blocks
// and loops, loops inside loops and inside called functions, variables
// changed to values of other kinds and captured ones are all read as a
// fresh lookup reads them.
TEST(EvalFlow, LoopBodiesReadTheNamesAFreshLookupFinds) {
  struct Case {
    const char* before;  // up to the body's opening brace
    const char* body;    // inside the braces
    const char* after;
  };
  const Case cases[] = {
      {"let s = 0; for i in range(5) ", "s += i * i", "; s"},
      {"let (i, s) = (0, \"\"); while i < 4 ", "i += 1; s += str(i)", "; s"},
      {"let x = 1; for i in range(3) ", "{ let x = 10; x += i }; x += i", "; x"},
      {"let x = 1; let out = (); for i in range(2) ",
       "out.push(x); for x in range(2) { out.push(x) }; x += 1", "; (x, out)"},
      {"let s = 0; for i in range(4) ", "for j in range(i) { s += j * 10 + i }", "; s"},
      {"let s = 0; for i in range(2) ", "for (a, b) in ((1, 2), (3, 4)) { s += a * b + i }",
       "; s"},
      {"let (i, j, n) = (0, 0, 0); while i < 3 ", "i += 1; j = 0; while j < i { j += 1; n += j }",
       "; n"},
      {"let f(n) = { let t = 0; for k in range(n) { t += k }; t }; let s = 0; for i in range(5) ",
       "s += f(i)", "; s"},
      {"let s = \"\"; for i in range(3) ", "i = str(i) + \"!\"; s += i", "; s"},
      {"let n = 0; for _ in range(3) ", "n += 2", "; n"},
      {"let a = (); for i in range(3) ", "a.push(i); a = (a.len(),)", "; a"},
      {"let fs = (); for i in range(3) ", "let g = () => i; fs.push(g)", "; fs.map(f => f())"},
      {"let x = 0; let f() = for i in range(2) ", "x += 1", "; f()"},
      {"let x = 0; let f() = for i in range(2) ", "(x + i,)", "; f()"},
      {"for i in range(3) ", "if i == 1 { missing } else { i }", ""},
      {"let s = 0; for i in range(3) ", "s += nope", ""},
      {"for i in range(2) ", "i += \"a\"", ""},
  };
  for (const Case& c : cases) {
    std::string read = std::string(c.before) + "{ " + c.body + " }" + c.after;
    std::string fresh = std::string(c.before) + "{ let zz = 0; " + c.body + " }" + c.after;
    StringRun a = run_code(read);
    StringRun b = run_code(fresh);
    expect_same_run(a, b, read);
  }
  expect_values({
      {"let x = 1; let out = (); for i in range(2) { out.push(x); for x in range(2) "
       "{ out.push(x) }; x += 1 }; (x, out)",
       "(3, (1, 0, 1, 2, 0, 1))"},
      {"let s = 0; for i in range(4) { for j in range(i) { s += j * 10 + i } }; s", "54"},
      {"let (i, j, n) = (0, 0, 0); while i < 3 { i += 1; j = 0; while j < i { j += 1; n += j } "
       "}; n",
       "10"},
  });
}

// A body of several statements gives, warns and fails as the same
// statements in a block nested in the body do.
TEST(EvalFlow, StatementBodiesGiveWhatANestedBlockGives) {
  struct Case {
    const char* before;  // up to the body's opening brace
    const char* statements;
    const char* after;
  };
  const Case cases[] = {
      {"for i in range(3) ", "(i,); (i * 2,)", ""},
      {"for i in range(3) ", "[a]; [#i]", ""},
      {"for i in range(2) ", "\"a\"; str(i)", ""},
      {"for i in range(3) ", "none; (i,); none", ""},
      {"for i in range(3) ", "(i,); if i == 1 { break }; (10,)", ""},
      {"for i in range(3) ", "(i,); if i == 1 { continue }; (10,)", ""},
      {"let f() = { for i in range(3) ", "[a]; return i", " }; f()"},
      {"let f() = { for i in range(3) ", "[a]; counter(\"c\").step(); return i", " }; f()"},
      {"for i in range(2) ", "1; [a]", ""},
      {"for i in range(2) ", "(i,); missing", ""},
      {"let (i, s) = (0, \"\"); while i < 3 ", "i += 1; s += str(i); (i,)", "; s"},
      {"let i = 0; while i < 3 ", "i += 1; [#i]", ""},
  };
  for (const Case& c : cases) {
    std::string flat = std::string(c.before) + "{ " + c.statements + " }" + c.after;
    std::string nested = std::string(c.before) + "{ { " + c.statements + " } }" + c.after;
    StringRun a = run_code(flat);
    StringRun b = run_code(nested);
    expect_same_run(a, b, flat);
  }
}

TEST(EvalFlow, EscapingEvents) {
  expect_cases({},
               {
                   {"break", "cannot break outside of loop"},
                   {"let f() = { break }; for i in (1,) { f() }", "cannot break outside of loop"},
                   {"let f() = { continue }; f()", "cannot continue outside of loop"},
                   {"return 1", "cannot return outside of function"},
               });
}

// A return that passed through a branch or loop is conditional and warns
// nothing; one at the top of a block after content warns, with a second
// hint when that content holds a counter or state update.
TEST(EvalFlow, DiscardedContentWarning) {
  StringRun warned = run_code("let f() = { [a]; return 1 }; f()");
  EXPECT_EQ(warned.value, "1");
  EXPECT_EQ(warned.warnings,
            "this return unconditionally discards the content before it | try omitting the "
            "`return` to automatically join all values\n");
  StringRun both = run_code("let f() = { [a]; counter(\"c\").step(); return 1 }; f()");
  EXPECT_EQ(both.warnings,
            "this return unconditionally discards the content before it | try omitting the "
            "`return` to automatically join all values | state/counter updates are content that "
            "must end up in the document to have an effect\n");
  for (const char* code : {
           "let f() = { [a]; if true { return 1 } }; f()",
           "let f() = { [a]; for x in (1,) { return 1 } }; f()",
           "let f() = { [a]; while true { return 1 } }; f()",
           "let f() = { [a]; return }; f()",
       }) {
    StringRun r = run_code(code);
    EXPECT_EQ(r.errors, "") << code;
    EXPECT_EQ(r.warnings, "") << code;
  }
}
