/*
 * Checks the evaluator by what comes out of it: the repr, the error lines and the warnings of
 * strings and files run in an in-memory world. Tables of source and expected text cover literals,
 * comparisons, scopes, errors and markup. The other tests look at labels and spans inside the
 * content, count memo entries around repeated runs, probe both sides of the call depth limit, and
 * run the evaluator on a small stack and on several threads at once. The memo tests compare the
 * entry count before and after a run, so no other evaluation may be put between those reads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "eval_run.h"
#include "memory_world.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-utils/memo.h"
#include "orvel-utils/pico.h"

using namespace orvel;
using namespace orvel::eval;
using namespace orvel::eval::testing;
using library::DiagnosticSink;

namespace {

// Passes no library, so the code runs over the test library, which is where names such as `answer`
// and `nest` are found; run_code uses the interim library instead. The check does not stop the
// test, so a failure also shows up as an empty value at the caller.
std::string value_of(std::string_view code) {
  StringRun r = eval_string(code);
  EXPECT_EQ(r.errors, "") << code;
  return r.value;
}

// The text keeps the newline that ends each error line, which is why the expected errors compared
// with it end in "\n".
std::string error_of(std::string_view code) {
  StringRun r = eval_string(code);
  EXPECT_EQ(r.value, "") << code;
  return r.errors;
}

}  // namespace

TEST(EvalCode, Literals) {
  struct Case {
    const char* code;
    const char* repr;
  };
  // The `x` in `false and x` and `true or x` is defined nowhere, so these cases pass only if the
  // right side is skipped. A block joins the values of its statements: `{ "a"; "b" }` gives "ab",
  // and a `let` adds none, so `{ let x = 1; x }` gives 1. In a destructuring, `..rest` takes what
  // the other names leave: the middle of an array, or the keys not named in a dictionary.
  const Case cases[] = {
      {"none", "none"},
      {"auto", "auto"},
      {"true", "true"},
      {"0x1F", "31"},
      {"1.5", "1.5"},
      {"\"a\\tb\"", "\"a\\tb\""},
      {"", "none"},
      {"(1, ..none, ..(2, 3))", "(1, 2, 3)"},
      {"(\"k\": 1)", "(k: 1)"},
      {"1in == 72pt", "true"},
      {"2.5mm == 0.25cm", "true"},
      {"50%", "50%"},
      {"1.5e2pt == 150pt", "true"},
      {"-(1pt)", "-1pt"},
      {"not false", "true"},
      {"+1.5", "1.5"},
      {"false and x", "false"},
      {"true or x", "true"},
      {"{ let x = 1; x }", "1"},
      {"{ \"a\"; \"b\" }", "\"ab\""},
      {"{ }", "none"},
      {"{ let (a, ..rest, z) = (1, 2, 3, 4, 5); (a, rest, z) }", "(1, (2, 3, 4), 5)"},
      {"{ let (..c) = (); c }", "()"},
      {"{ let (x, y: (p, q), ..rest) = (x: 1, y: (2, 3), z: 4); (x, p, q, rest) }",
       "(1, 2, 3, (z: 4))"},
      {"{ let x; x }", "none"},
      {"{ let _ = 1 }", "none"},
      {"abs(-3)", "3"},
      {"abs(..(-4,))", "4"},
      {"answer", "42"},
      {"int(\"12\")", "12"},
      {"7 - 2.5", "4.5"},
      {"3 / 4", "0.75"},
      {"1 == 1.0", "true"},
      {"(a: 1) != (a: 1)", "false"},
      {"\"b\" in \"abc\"", "true"},
      {"\"k\" in (k: 1)", "true"},
      {"4 not in (1, 2)", "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(value_of(c.code), c.repr) << c.code;
}

// Comparisons of two integers, extremes included, give the integers' own
// order; an integer against another kind still takes the general
// comparison.
TEST(EvalCode, IntegerComparisons) {
  struct Pair {
    const char* a;
    const char* b;
    // The same two numbers as `a` and `b`, so that C++ works out the expected answers.
    int64_t x, y;
  };
  // The smallest integer is written as a subtraction because the minus sign is an operator on a
  // literal, and 9223372036854775808 alone does not fit a signed 64-bit integer.
  const Pair pairs[] = {
      {"(-9223372036854775807 - 1)", "9223372036854775807", INT64_MIN, INT64_MAX},
      {"9223372036854775807", "(-9223372036854775807 - 1)", INT64_MAX, INT64_MIN},
      {"2", "2", 2, 2},
      {"3", "-3", 3, -3},
      {"0", "1", 0, 1},
  };
  for (const Pair& p : pairs) {
    // All six operators go into one array, in the same order as the expected text below. For 0 and
    // 1 both sides read (true, true, false, false, false, true).
    std::string code = std::string("(") + p.a + " < " + p.b + ", " + p.a + " <= " + p.b + ", " +
                       p.a + " > " + p.b + ", " + p.a + " >= " + p.b + ", " + p.a + " == " + p.b +
                       ", " + p.a + " != " + p.b + ")";
    auto text = [](bool t) { return std::string(t ? "true" : "false"); };
    std::string expected = "(" + text(p.x < p.y) + ", " + text(p.x <= p.y) + ", " +
                           text(p.x > p.y) + ", " + text(p.x >= p.y) + ", " + text(p.x == p.y) +
                           ", " + text(p.x != p.y) + ")";
    EXPECT_EQ(value_of(code), expected) << code;
  }
  // The loop adds 1, 2, 4 and 5 and leaves out 3, which gives 12; it puts integer comparisons in a
  // loop condition and in an `if`.
  expect_values({
      {"(1 < 1.5, 2 == 2.0, 2 != 2.5, 3 >= 3.0)", "(true, true, true, true)"},
      {"let (i, n) = (0, 0); while i < 5 { i += 1; if i != 3 { n += i } }; n", "12"},
  });
  expect_errors({
      {"1 < \"a\"", "cannot compare integer and string"},
      {"1 < true", "cannot compare integer and boolean"},
  });
}

// Local names are found in scopes of every size (compared, scanned by hash,
// indexed) and at every length of name, past the library's names, which
// they shadow; each read and assignment reaches the innermost binding.
TEST(EvalCode, LocalNamesInScopesOfEverySize) {
  // The counts lie on both sides of 4 and of 8, with 20 for a large scope, so that a change in the
  // way names are looked up as a scope grows falls between two tested sizes.
  for (int count : {1, 4, 5, 8, 9, 20}) {
    std::string lets, bumps, sum = "0";
    for (int k = 0; k < count; ++k) {
      // The run of x's grows with k, so the names differ in length: v0, vx1, vxx2, up to 17 x's
      // for k = 17, after which it starts again. The number at the end keeps them distinct.
      std::string name = "v" + std::string(k % 18, 'x') + std::to_string(k);
      lets += "let " + name + " = " + std::to_string(k) + "; ";
      bumps += name + " += 1; ";
      sum += " + " + name;
    }
    // The loop body adds 1 to each outer variable from an inner scope, and the block after it
    // changes a `v0` of its own that must not leak. The sum is then 1 + 2 + ... + count, for
    // example 10 for four names. The statements before the sum give none, so the joined value is
    // the sum alone.
    std::string code =
        lets + "for i in range(1) { " + bumps + "}; { let v0 = 100; v0 += 1 }; " + sum;
    EXPECT_EQ(run_code(code).value, std::to_string(count * (count + 1) / 2)) << code;
  }
  // In the second case `s` goes from 1 to 3 (adding 2 + 0) and then to 6 (adding 2 + 1), so both
  // passes reach the outer `s` while `t` stays in its block. In the last case `return` inside a
  // nested block leaves the whole function, so the 4 after it is not joined to the 3.
  expect_values({
      {"let repr = 5; { repr += 1; repr }", "6"},
      {"{ let s = 1; { let t = 2; for i in range(2) { s += t + i } }; s }", "6"},
      // A library name read once is still hidden by a later local one.
      {"let a = str(1); let str = x => 7; (a, str(1), { let str = 8; str })", "(\"1\", 7, 8)"},
      {"for i in range(2) { let range = 3 }; (range(2), std.str(2))", "((0, 1), \"2\")"},
      // A block of one expression keeps what it defines to itself, however
      // deep the definition sits.
      {"let y = 1; { (let y = 5) }; { ((((((((((((((let y = 6)))))))))))))) }; y", "1"},
      {"let y = 1; { (y, { let y = 2; y }, y) }", "(1, 2, 1)"},
      {"let f() = { { return 3 }; 4 }; let g(n) = if n > 0 { n } else { -n }; (f(), g(-2))",
       "(3, 2)"},
  });
  // The two names have the same length and differ in their last character alone, so a lookup that
  // stopped at length or prefix would wrongly find `vxx2`. Assigning to a library name without a
  // local `let` is an error and makes no local variable.
  expect_errors({
      {"let vxx2 = 1; { vxx1 }", "unknown variable: vxx1"},
      {"{ range += 1 }", "cannot mutate a constant: range"},
  });
}

TEST(EvalCode, Errors) {
  struct Case {
    const char* code;
    const char* errors;
  };
  // A list in parentheses that holds no named pair is an array, so `(..(a: 1), 1)` refuses the
  // dictionary, while `a: 2` in `(..1, a: 2)` makes it a dictionary that refuses the integer.
  // `a-b` is a single identifier, hence the hint about spaces. `(1: 1, 2: 2)` reports both bad
  // keys in one run, not just the first. `-9223372036854775807 - 2` is one below the smallest
  // integer.
  const Case cases[] = {
      {"{ 1; 2 }", "cannot join integer with integer\n"},
      {"nope", "unknown variable: nope\n"},
      {"a-b",
       "unknown variable: a-b | if you meant to use subtraction, try adding spaces around "
       "the minus sign: `a - b`\n"},
      {"{ let (a, b) = (1, 2, 3) }",
       "too many elements to destructure | the provided array has a length of 3, but the "
       "pattern expects 2 elements\n"},
      {"{ let (a, b, ..c) = (1,) }",
       "not enough elements to destructure | the provided array has a length of 1, but the "
       "pattern expects at least 2 elements\n"},
      {"{ let (a, ..c) = () }",
       "not enough elements to destructure | the provided array has a length of 0, but the "
       "pattern expects at least 1 element\n"},
      {"{ let () = (1,) }",
       "too many elements to destructure | the provided array has a length of 1, but the "
       "pattern expects an empty array\n"},
      {"{ let (a,) = (1, 2) }",
       "too many elements to destructure | the provided array has a length of 2, but the "
       "pattern expects a single element\n"},
      {"{ let (a, b) = 5 }", "cannot destructure integer\n"},
      {"{ let (k: v) = (1, 2) }", "cannot destructure named pattern from an array\n"},
      {"{ let (a, b) = (a: 1) }", "dictionary does not contain key \"b\"\n"},
      {"+\"a\"", "cannot apply unary '+' to string\n"},
      {"+none", "cannot apply '+' to none\n"},
      {"-9223372036854775807 - 2", "value is too large\n"},
      {"1 in 2", "cannot apply 'in' to integer and integer\n"},
      {"not 1", "cannot apply 'not' to integer\n"},
      {"1 and true", "cannot apply 'and' to integer and boolean\n"},
      {"(set text(red))", "set is only allowed directly in code and content blocks\n"},
      {"(1, ..(a: 1))", "cannot spread dictionary into array\n"},
      {"(..(a: 1), ..(b: 2))",
       "cannot spread dictionary into array | add a colon to create a dictionary instead: `(: "
       "..(a: 1), ..(b: 2))`\n"},
      {"(..(a: 1), 1)", "cannot spread dictionary into array\n"},
      {"(..1)", "cannot spread integer into array\n"},
      {"(..1, a: 2)", "cannot spread integer into dictionary\n"},
      {"(1: 1, 2: 2)", "expected string, found integer\nexpected string, found integer\n"},
      {"abs(..5)", "cannot spread integer\n"},
      {"5(x)", "expected function, found integer\n"},
      {"(f: abs).f()",
       "cannot directly call dictionary keys as functions | to call the stored function, wrap "
       "the field access in parentheses: `((f: abs).f)(..)` | dictionary keys cannot be used "
       "with method syntax as keys could conflict with built-in method names\n"},
      {"(x: 1).x()",
       "cannot directly call dictionary keys as functions | to access the `x` key, remove the "
       "function arguments: `(x: 1).x` | dictionary keys cannot be used with method syntax as "
       "keys could conflict with built-in method names\n"},
      {"(x: 1).nope()", "type dictionary has no method `nope`\n"},
      {"break", "cannot break outside of loop\n"},
      {"{ continue; 1 }", "cannot continue outside of loop\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.code), c.errors) << c.code;
}

// The expected text holds a single warning, for the `let`; the later read of `is` adds none.
TEST(EvalCode, IsWarnsAndBinds) {
  StringRun r = eval_string("{ let is = 1; is }");
  EXPECT_EQ(r.value, "1");
  EXPECT_EQ(r.warnings,
            "`is` will likely become a keyword in future versions and will not be allowed as an "
            "identifier | rename this variable to avoid future errors | try `is_` instead\n");
}

// The mode decides how the same text is read: an empty string is empty content in markup, where
// the literal cases above expect none for code.
TEST(EvalString, Modes) {
  EXPECT_EQ(eval_string("", EvalMode::Markup).value, "[]");
  EXPECT_EQ(eval_string("a *b*", EvalMode::Markup).value,
            "sequence([a], [ ], strong(body: [b]))");
  // A string reads its scope and cannot change it.
  library::Scope scope;
  library::scope_define_value(scope, "x", Value::integer(7));
  // The inner `let` ends with its block, so the last `x` is the caller's 7; on the next line the
  // `let` stands at the top of the string and hides it with 8.
  EXPECT_EQ(eval_string("{ let x = 8 }; x", EvalMode::Code, scope).value, "7");
  EXPECT_EQ(eval_string("let x = 8; x", EvalMode::Code, scope).value, "8");
  library::Scope after = scope;
  // Both runs above defined an `x` of their own, and the caller's scope still holds 7.
  EXPECT_EQ(library::repr_string(after.bindings.find("x")->value), "7");
}

TEST(EvalString, MappedSpansLongerThanTheMapper) {
  MemoryWorld world;
  utils::Tracked<library::World> tracked(world);
  DiagnosticSink sink;
  utils::TrackedMut<DiagnosticSink> tsink(sink);
  library::CallContext context;
  StringSpans spans;
  spans.kind = StringSpans::Kind::Mapped;
  spans.file = project_file("/mapped.orv");
  spans.mapper.pairs = {{0, 0}};
  // The text evaluated below has 12 characters, two more than the mapper covers, so the run must
  // fail before it gives a value.
  spans.mapper.len = 10;
  Route route;
  auto out = evaluate_text_source(tracked, test_library(), tsink, route.handle, context,
                                  "123456789012", spans, EvalMode::Code, library::Scope());
  ASSERT_FALSE(out);
  EXPECT_EQ(describe(out.error()), "text length (12) is greater than mapper length (10)\n");
  // A mapper exactly as long as the text is accepted, as only a longer text is refused.
  spans.mapper.len = 12;
  out = evaluate_text_source(tracked, test_library(), tsink, route.handle, context, "123456789012",
                             spans, EvalMode::Code, library::Scope());
  ASSERT_TRUE(out);
  EXPECT_EQ(library::repr_string(*out), "123456789012");
}

TEST(EvalMarkup, Contents) {
  struct Case {
    const char* markup;
    const char* repr;
  };
  // One piece of content stands by itself, and several are wrapped in a sequence. A `#let` leaves
  // an empty [] in the sequence and the newline after it gives no space, whereas the newline after
  // `#1` does. Leading zeros of an item number are dropped, so `007.` gives 7. In the last case
  // `y` is defined inside the strong text and still read after it, so `*...*` opens no scope of
  // its own.
  const Case cases[] = {
      {"", "[]"},
      {"a", "[a]"},
      {"a b", "[a b]"},
      {"a *b*", "sequence([a], [ ], strong(body: [b]))"},
      {"#let x = 1\nA", "sequence([], [A])"},
      {"#1\nA", "sequence([1], [ ], [A])"},
      {"= Title", "heading(depth: 1, body: [Title])"},
      {"=== Deep", "heading(depth: 3, body: [Deep])"},
      {"_e_", "emph(body: [e])"},
      {"+ a", "item(body: [a])"},
      {"2. a", "item(number: 2, body: [a])"},
      {"007. a", "item(number: 7, body: [a])"},
      {"/ T: d", "item(term: [T], description: [d])"},
      {"`x`", "raw(text: \"x\", block: false)"},
      {"```rs\nfn\n```", "raw(text: \"fn\", block: true, lang: \"rs\")"},
      {"https://a.org", "link(dest: \"https://a.org\", body: [https://a.org])"},
      {"@intro", "ref(target: <intro>)"},
      {"\\#", "[#]"},
      {"a\\\nb", "sequence([a], linebreak(), [ ], [b])"},
      {"a\n\nb", "sequence([a], parbreak(), [b])"},
      {"#let x = [*s*]\n#x", "sequence([], strong(body: [s]))"},
      {"*#let y = 2;* #y", "sequence(strong(body: []), [ ], [2])"},
  };
  for (const Case& c : cases) {
    StringRun r = eval_string(c.markup, EvalMode::Markup);
    // The errors are added to the failure message because a failed run has an empty value, which
    // by itself would not say why.
    EXPECT_EQ(r.value, c.repr) << c.markup << r.errors;
  }
}

TEST(EvalMarkup, Labels) {
  MemoryWorld world;
  FileRun r = eval_file(world, "/labels.orv", "Some text <a>");
  ASSERT_TRUE(r.module);
  EXPECT_EQ(library::repr_string(r.module->as_module()->content), "sequence([Some text], [ ])");
  // The label reaches the text over the space before it.
  const auto& seq = static_cast<const library::SequenceElem&>(
      *r.module->as_module()->content.as_content().header);
  // Stops the test here if the shape differs, since the next line indexes the children.
  ASSERT_EQ(seq.children.items.size(), 2u);
  // A label is stored as the id of its interned name, so interning "a" again gives the number to
  // compare with.
  EXPECT_EQ(seq.children.items[0].as_content().header->label, utils::intern_pico_string("a").id());
  EXPECT_EQ(r.warnings, "");

  // The warning stands at the content, `*b*`, and not at the second label.
  r = eval_file(world, "/twice.orv", "*b* <a> <b>");
  EXPECT_EQ(r.warnings, "*b*: content labelled multiple times\n");
  r = eval_file(world, "/alone.orv", "<a> text");
  EXPECT_EQ(r.warnings, "<a>: label `<a>` is not attached to anything\n");
  // Text comes before the label in the file, but outside the content block. A label looks for its
  // target within its own block, so this one finds nothing.
  r = eval_file(world, "/block.orv", "a #[<a> b]");
  EXPECT_EQ(r.warnings, "<a>: label `<a>` is not attached to anything\n");
}

// Shown strings and integers repeat; each shown value is still its own
// element, with its own label and span.
TEST(EvalMarkup, RepeatedShownValuesKeepTheirOwnLabels) {
  MemoryWorld world;
  // The source mixes strings with integers and labelled with unlabelled values, and puts equal
  // ones next to each other. An element shared between equal values would carry the label of one
  // over to the other.
  FileRun r = eval_file(
      world, "/shown.orv",
      "#\"25\" <a> #\"25\" #25 <b> #25 #(-3) #\"a longer text\" <c> #\"25\" <d>");
  ASSERT_TRUE(r.module);
  EXPECT_EQ(r.warnings, "");
  const auto& seq = static_cast<const library::SequenceElem&>(
      *r.module->as_module()->content.as_content().header);
  std::vector<std::string> texts;
  std::vector<std::optional<uint64_t>> labels;
  std::vector<library::SpanBits> spans;
  for (const library::Value& item : seq.children.items) {
    // The spaces between the shown values are items of the sequence too; skipping them leaves the
    // seven values in source order.
    if (item.as_content().elem->name != std::string_view("text")) continue;
    texts.push_back(library::repr_string(item));
    labels.push_back(item.as_content().header->label);
    spans.push_back(item.span());
  }
  // The string "25" and the integer 25 show as the same text, and a negative integer is shown with
  // the minus sign U+2212 instead of the ASCII hyphen.
  EXPECT_EQ(texts, (std::vector<std::string>{"[25]", "[25]", "[25]", "[25]", "[\u22123]",
                                             "[a longer text]", "[25]"}));
  auto label = [](const char* name) {
    return std::optional<uint64_t>(utils::intern_pico_string(name).id());
  };
  // One entry per shown value, in the order of the source: the second "25", the second 25 and the
  // -3 have no label.
  EXPECT_EQ(labels, (std::vector<std::optional<uint64_t>>{label("a"), std::nullopt, label("b"),
                                                          std::nullopt, std::nullopt, label("c"),
                                                          label("d")}));
  // Neighbours are compared because that is where equal values stand side by side: the first two
  // items are both "25" and must still point at different places.
  for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_NE(spans[i], spans[i - 1]) << i;
}

TEST(EvalMarkup, LinkLength) {
  // The prefix is 8 characters long, so `ok` is exactly 8000 and still accepted; one more
  // character is refused.
  std::string ok = "https://" + std::string(8000 - 8, 'a');
  std::string long_url = ok + "a";
  EXPECT_EQ(eval_string(ok, EvalMode::Markup).errors, "");
  EXPECT_EQ(eval_string(long_url, EvalMode::Markup).errors, "URL is too long\n");
}

TEST(EvalModule, NamesAndBindings) {
  MemoryWorld world;
  struct Case {
    const char* path;
    const char* name;
  };
  // Only the last extension is removed, so `archive.tar.orv` keeps its `.tar`, and a file named
  // just `.orv` keeps its whole name.
  for (Case c : {Case{"/intro.orv", "intro"}, Case{"/archive.tar.orv", "archive.tar"},
                 Case{"/.orv", ".orv"}}) {
    FileRun r = eval_file(world, c.path, "#let a = 1\n#let b = (a, 2)\n");
    ASSERT_TRUE(r.module) << r.errors;
    EXPECT_EQ(r.module->module_name().view(), c.name);
    const auto& scope = r.module->as_module()->scope;
    // The bindings are read by position below, so this also relies on them keeping the order of
    // definition: `a` first, then `b`, whose value was built from `a`.
    ASSERT_EQ(scope.bindings.size(), 2u);
    EXPECT_EQ(scope.bindings.entries()[0].key.view(), "a");
    EXPECT_EQ(library::repr_string(scope.bindings.entries()[1].value.value), "(1, 2)");
  }
  // A file without any text still gives a module, with empty content.
  FileRun empty = eval_file(world, "/empty.orv", "");
  ASSERT_TRUE(empty.module);
  EXPECT_EQ(library::repr_string(empty.module->as_module()->content), "[]");
}

TEST(EvalModule, ErrorsAtTheirSpans) {
  MemoryWorld world;
  // The span is that of the value that could not be joined, the 2, and not the whole block.
  EXPECT_EQ(eval_file(world, "/join.orv", "#{ 1; 2 }").errors,
            "2: cannot join integer with integer\n");
  // The `break` ends the evaluation of the file, so the unknown `nope` after it adds no second
  // error.
  FileRun brk = eval_file(world, "/break.orv", "a #break b #nope");
  EXPECT_EQ(brk.errors, "break: cannot break outside of loop\n");
  EXPECT_EQ(eval_file(world, "/set.orv", "#(set text(red))").errors,
            "set text(red): set is only allowed directly in code and content blocks\n");
  // Evaluates the same broken file twice and asks for equal error text, without fixing what that
  // text is.
  EXPECT_EQ(eval_file(world, "/syntax.orv", "#{ let } #(").errors,
            eval_file(world, "/syntax.orv", "#{ let } #(").errors);
  FileRun syn = eval_file(world, "/syntax2.orv", "#let = 1\n#)");
  EXPECT_FALSE(syn.module);
  // The first and the last newline differ only when there are at least two lines; with one line,
  // or none, the two searches give the same position.
  EXPECT_NE(syn.errors.find('\n'), syn.errors.rfind('\n'));  // both errors
}

TEST(EvalMemo, UnchangedFileIsReusedWithItsWarnings) {
  MemoryWorld world;
  // Each run gets its own sink, so the two warnings found in the second one must have been
  // replayed from the cache.
  DiagnosticSink first, second;
  // Made to warn twice: the label stands before any content it could attach to, and `is` is bound
  // as a name.
  std::string text = "<lonely> and a #{ let is = 2 }";
  std::size_t before = utils::memo_entry_count();
  FileRun a = eval_file(world, "/memo.orv", text, &first);
  std::size_t after_first = utils::memo_entry_count();
  FileRun b = eval_file(world, "/memo.orv", text, &second);
  // The whole file makes exactly one entry.
  EXPECT_EQ(after_first, before + 1);
  EXPECT_EQ(utils::memo_entry_count(), after_first);  // the second run stored nothing
  EXPECT_EQ(first.warnings().size(), 2u);
  EXPECT_EQ(second.warnings().size(), 2u);
  EXPECT_EQ(a.warnings, b.warnings);

  // A parse failure fails again from the cache.
  FileRun e1 = eval_file(world, "/broken.orv", "#(");
  // Read after the first failure, so an equal count after the second shows that nothing was
  // evaluated and stored anew.
  std::size_t stored = utils::memo_entry_count();
  FileRun e2 = eval_file(world, "/broken.orv", "#(");
  EXPECT_EQ(utils::memo_entry_count(), stored);
  EXPECT_EQ(e1.errors, e2.errors);
  EXPECT_FALSE(e2.module);
}

TEST(EvalMemo, ChangedScopeBindingRunsTheStringAgain) {
  library::Scope scope;
  library::scope_define_value(scope, "x", Value::integer(1));
  EXPECT_EQ(eval_string("x", EvalMode::Code, scope).value, "1");
  std::size_t stored = utils::memo_entry_count();
  // eval_string builds a new world for each call, so the entry is found again by what the string
  // and its scope hold, not by which world object was used.
  EXPECT_EQ(eval_string("x", EvalMode::Code, scope).value, "1");
  EXPECT_EQ(utils::memo_entry_count(), stored);
  // The text stays the same and only the value of `x` changes. Were the scope left out of the
  // lookup, the next run would give back the old 1.
  library::scope_define_value(scope, "x", Value::integer(2));
  EXPECT_EQ(eval_string("x", EvalMode::Code, scope).value, "2");
  EXPECT_EQ(utils::memo_entry_count(), stored + 1);
}

TEST(EvalCalls, DepthLimitCountsTheWholeRoute) {
  // A string adds no level of its own: its calls run at the caller's depth.
  EXPECT_EQ(eval_string("abs(-1)", EvalMode::Code, library::Scope(), 80).value, "1");
  // The call at depth 80 above is the last one allowed, and a route of 81 steps is past the limit.
  EXPECT_EQ(eval_string("abs(-1)", EvalMode::Code, library::Scope(), 81).errors,
            "maximum function call depth exceeded\n");
  // A file is one level on the route it is given.
  MemoryWorld world;
  // With the file's own level, 79 steps become 80 and the call still runs; 80 steps become 81 and
  // it fails. That is one step earlier than for a string.
  EXPECT_EQ(eval_file(world, "/deep.orv", "#abs(-1)", nullptr, 79).errors, "");
  EXPECT_EQ(eval_file(world, "/deep.orv", "#abs(-1)", nullptr, 80).errors,
            "abs(-1): maximum function call depth exceeded\n");
}

// The whole text is compared, so the error must come back through all the nested strings as a
// single line, with nothing added on the way.
TEST(EvalCalls, NestedStringsStopAtTheDepthLimit) {
  // Each nest call is one level deeper and evaluates the next call in a
  // string; were the depth to restart in each string this would not end.
  EXPECT_EQ(error_of("nest(0)"), "maximum function call depth exceeded\n");
}

TEST(EvalString, SlotEvaluatesOnTheCallersRoute) {
  MemoryWorld world;
  utils::Tracked<library::World> tracked(world);
  DiagnosticSink sink;
  utils::TrackedMut<DiagnosticSink> tsink(sink);
  library::CallContext context;
  // The same limit as above, now through the routine table: 80 steps pass and 81 fail, which shows
  // that the string runs on the route in `engine` and not on a new one.
  for (uint64_t depth : {80, 81}) {
    Route route(depth);
    library::EngineContext engine;
    // The engine holds pointers to these locals, so they have to outlive the call.
    engine.world = &tracked;
    engine.sink = &tsink;
    engine.route = &route.handle;
    auto out = eval_routines().eval_string(engine, context, "abs(-2) - 1", library::kDetachedSpan,
                                           static_cast<uint8_t>(EvalMode::Code), library::Scope());
    if (depth == 80) {
      ASSERT_TRUE(out);
    } else {
      ASSERT_FALSE(out);
      EXPECT_EQ(describe(out.error()), "maximum function call depth exceeded\n");
    }
  }
  // Without a sink or route (a call outside a compilation) it still runs.
  library::EngineContext bare;
  // The world is the one member set here.
  bare.world = &tracked;
  auto out = eval_routines().eval_string(bare, context, "let x = 3; x", library::kDetachedSpan,
                                         static_cast<uint8_t>(EvalMode::Code), library::Scope());
  ASSERT_TRUE(out);
  EXPECT_EQ(library::repr_string(*out), "3");
}

TEST(EvalCalls, DepthLimitOnASmallThreadStack) {
  // Every nested string really evaluated, not found in the cache.
  std::string errors = on_small_stack(256 * 1024, [] { return error_of("nest(0)"); });
  EXPECT_EQ(errors, "maximum function call depth exceeded\n");
}

TEST(EvalConcurrency, EightThreadsShareOneWorldAndTheCaches) {
  MemoryWorld world;
  // The files differ in what they exercise: markup with a label, bindings and calls, a warning,
  // and a syntax error, so results, warnings and failures all go through the shared caches.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"/t1.orv", "= Title\nSome *strong* and _emph_ text. <l1>\n#let x = (1, 2)"},
      {"/t2.orv", "#let (a, ..b) = (1, 2, 3)\n- item #abs(-4)\n+ one"},
      {"/t3.orv", "#{ let is = 1 } text"},
      {"/t4.orv", "#(1 + )"},
  };
  std::vector<syntax::FileId> ids;
  // The world is filled before any thread starts; from then on the threads only read sources from
  // it.
  for (const auto& [path, text] : files) ids.push_back(world.add(path, text));
  // Each call makes its own tracked handle, sinks and routes, so threads running it share nothing
  // but the world, the library and the caches.
  auto run_all = [&] {
    std::string out;
    utils::Tracked<library::World> tracked(world);
    for (syntax::FileId id : ids) {
      DiagnosticSink sink;
      utils::TrackedMut<DiagnosticSink> tsink(sink);
      Route route;
      auto source = world.source(id);
      auto r = evaluate_module_source(tracked, test_library(), std::nullopt, tsink, route.handle,
                                      *source);
      out += r ? library::repr_string(r->as_module()->content) : describe(r.error());
      out += describe(to_list(sink.warnings())) + "\n";
    }
    out += eval_string("(answer, abs(-1), 1 == 1)").value;
    return out;
  };
  // A run on this thread alone gives the reference, before there is any concurrency.
  const std::string expected = run_all();
  // Sized before the threads start, so each one writes to its own element and the vector does not
  // move under them.
  std::vector<std::string> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round) results[i] = run_all();
    });
  // All threads must have ended before the results are read.
  for (auto& t : threads) t.join();
  for (const std::string& r : results) EXPECT_EQ(r, expected);
}
