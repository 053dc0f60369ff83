/*
 * Checks reading fields, calling methods that change their target, and assigning to places, with
 * small programs run over the interim library. Tables fix the expected repr or error. Where the
 * evaluator could take a shorter way for a common form, the same program is written in two forms,
 * and both must agree in value, errors and warnings; separate cases then fix the values
 * themselves, since two equal runs could both be wrong. One test leaves source text aside and
 * calls the method routine directly, to compare buffer addresses.
 */
#include <gtest/gtest.h>

#include "eval_run.h"
#include "state.h"

using namespace orvel;
using namespace orvel::eval;
using namespace orvel::eval::testing;

TEST(EvalFields, ReadsEachKindOfValue) {
  // A part that was not given still reads as something: the missing patch of `version(1, 2)` is 0,
  // and `left`, which has no vertical part, gives none for `y`. When an argument is given twice,
  // the later, spread value wins, so `k` is 2.
  expect_values({
      {"(a: 1, b: (c: 2)).b.c", "2"},
      {"let v = version(1, 2); (v.major, v.minor, v.patch)", "(1, 2, 0)"},
      {"(2pt + 1em).abs", "2pt"},
      {"(2pt + 1.5em).em", "1.5"},
      {"(50% + 2pt).ratio", "50%"},
      {"(50% + 2pt).length", "2pt"},
      {"arguments(k: 1, ..(k: 2)).k", "2"},
      {"(left + top).x", "left"},
      {"left.y", "none"},
      {"calc.pi > 3", "true"},
      {"str.to-unicode(\"a\")", "97"},
  });
}

TEST(EvalFields, FailuresName) {
  // The kind of value decides the wording: a value without fields, a value that lacks this field,
  // and a type, module or function that lacks the name each have their own message. `[a].label`
  // fails because the text carries no label.
  expect_errors({
      {"(1).x", "cannot access fields on type integer"},
      {"let f() = 1; f.x", "cannot access fields on user-defined functions"},
      {"(a: 1).b", "dictionary does not contain key \"b\""},
      {"(1pt).x", "length does not contain field \"x\""},
      {"version(1).x", "unknown version component"},
      {"arguments(1).k", "no named argument \"k\""},
      {"[a].label", "text does not have field \"label\""},
      {"int.nothing", "type integer does not contain field `nothing`"},
      {"calc.nothing", "module `calc` does not contain `nothing`"},
      {"str.to-unicode.x", "function `to-unicode` does not contain field `x`"},
      {"text.nothing", "function `text` does not contain field `nothing`"},
  });
}

TEST(EvalFields, ElementFieldsNeedTheContext) {
  // The run passes a context with nothing set in it, so there are no styles from which `size`
  // could be read.
  expect_errors({
      {"text.size",
       "can only be used when context is known | try wrapping this in a `context` expression | "
       "the `context` expression should wrap everything that depends on this function"},
  });
}

TEST(EvalFields, SymbolModifiers) {
  // The first case asks for the same two modifiers in either order and must reach the same symbol.
  expect_values({
      {"str(sym.arrow.r.long) == str(sym.arrow.long.r)", "true"},
      // The fewest modifiers win among the variants holding all requested;
      // the earlier one on a tie.
      {"str(symbol(\"a\", (\"x.y\", \"b\"), (\"x\", \"c\")).x)", "\"c\""},
      {"str(symbol(\"a\", (\"x.y\", \"b\"), (\"x.z\", \"c\")).x)", "\"b\""},
  });
  // A symbol without variants refuses any modifier, just as one with variants refuses a modifier
  // that none of them has.
  expect_errors({
      {"sym.arrow.nothing", "unknown symbol modifier"},
      {"symbol(\"a\").x", "unknown symbol modifier"},
  });
}

TEST(EvalMethods, ChangeTheVariablesValue) {
  // Inserting at 3 in an array of three appends, giving (1, 2, 3, 4); the insert at -1 then counts
  // from the end and puts the 0 before the 4. A dictionary key that exists keeps its position when
  // inserted again, and a new one goes last. `b.push(3)` leaves `a` alone although both began as
  // the same array. Calls such as `a.at(1)` lead to the element itself, so pushing to it changes
  // the outer array.
  expect_values({
      {"let a = (1, 2); a.push(3); a", "(1, 2, 3)"},
      {"let a = (1, 2, 3); a.insert(3, 4); a.insert(-1, 0); a", "(1, 2, 3, 0, 4)"},
      {"let a = (1, 2); let b = a; b.push(3); (a, b)", "((1, 2), (1, 2, 3))"},
      {"let a = (1, 2); (a.pop(), a)", "(2, (1,))"},
      {"let a = (1, 2); (a.remove(5, default: 0), a)", "(0, (1, 2))"},
      {"let d = (a: 1, b: 2); d.insert(\"a\", 3); d.insert(\"c\", 4); d", "(a: 3, b: 2, c: 4)"},
      {"let d = (a: 1); (d.remove(\"x\", default: 0), d.remove(\"a\"), d)", "(0, 1, (:))"},
      {"let d = (a: (1,)); d.a.push(2); d", "(a: (1, 2))"},
      {"let a = ((1,), (2,)); a.at(1).push(3); a.first().push(0); a", "((1, 0), (2, 3))"},
  });
  // For three elements, 3 is the highest index an insert takes, and -4 counts back past the start.
  // The message gives the index as written, not as resolved. `a.push(x: 1)` is reported for the
  // value it lacks, not for the name it does not know.
  expect_errors({
      {"let a = (); a.pop()", "array is empty"},
      {"let a = (1, 2, 3); a.insert(4, 0)", "array index out of bounds (index: 4, len: 3)"},
      {"let a = (1, 2, 3); a.insert(-4, 0)", "array index out of bounds (index: -4, len: 3)"},
      {"let a = (1, 2); a.remove(5)",
       "array index out of bounds (index: 5, len: 2) and no default value was specified"},
      {"let d = (a: 1); d.remove(\"x\")", "dictionary does not contain key \"x\""},
      {"let d = (a: 1); d.insert(1, 2)", "expected string, found integer"},
      {"(1, 2).push(3)", "cannot mutate a temporary value"},
      {"let a = (); a.push(x: 1)", "missing argument: value"},
      {"\"abc\".remove(0)", "cannot mutate a temporary value"},
      {"let d = (a: 1); d.pop()", "type dictionary has no method `pop`"},
  });
}

// A push to an array its place alone holds grows that very buffer; with a
// second holder the place gets a copy and the holder keeps what it saw.
TEST(EvalMethods, PushChangesAnUnsharedArrayInPlace) {
  EcoVec<Value> items;
  // Room for the first text and the seven pushes that follow, so growth alone gives no reason to
  // move the buffer; a changed address would mean that the array was copied.
  items.reserve(8);
  items.push_back(Value::str("a text long enough to live out of line"));
  Value place = Value::array(std::move(items));
  const Value* buffer = place.as_array().data();
  // Goes through the same call as a program's `a.push(v)` would, with a fresh argument list each
  // time, and tells whether it succeeded.
  auto push = [&](Value v) {
    library::Args args;
    args.push_positional(std::move(v));
    return call_method_mut(place, "push", std::move(args), library::kDetachedSpan).ok();
  };
  for (int i = 1; i < 8; ++i) ASSERT_TRUE(push(Value::integer(i)));
  EXPECT_EQ(place.as_array().data(), buffer);
  EXPECT_EQ(place.as_array().size(), 8u);
  EXPECT_EQ(place.as_array()[7].as_int(), 7);

  // The copy shares the buffer with `place`, so the next push may no longer write into it.
  Value holder = place;
  ASSERT_TRUE(push(Value::integer(8)));
  EXPECT_NE(place.as_array().data(), buffer);
  EXPECT_EQ(holder.as_array().data(), buffer);
  EXPECT_EQ(holder.as_array().size(), 8u);
  EXPECT_EQ(place.as_array().size(), 9u);
}

// A push of one positional value gives, warns and fails as the same push
// with the value spread from an array, which builds the argument list.
TEST(EvalMethods, PushOfOneValueGivesWhatTheListGives) {
  struct Case {
    const char* before;  // up to the pushed value
    const char* value;
    const char* after;
  };
  // The cases cover a plain variable, a shared array, a loop, nested places, targets that cannot
  // be pushed to, and unknown names on either side. In `{ a = (9,); 2 }` the argument replaces the
  // very array being pushed to, so the order in which target and argument are evaluated must be
  // the same in both forms.
  const Case cases[] = {
      {"let a = (1,); a.push(", "2", "); a"},
      {"let a = (1,); let b = a; b.push(", "2", "); (a, b)"},
      {"let a = (); for i in range(3) { a.push(", "i * i", ") }; a"},
      {"let a = (1,); a.push(", "{ a = (9,); 2 }", "); a"},
      {"let d = (a: (1,)); d.a.push(", "2", "); d"},
      {"let a = ((1,), (2,)); a.at(1).push(", "3", "); a"},
      {"let a = (); (a.push(", "[x]", "), a)"},
      {"let d = (a: 1); d.push(", "1", ")"},
      {"let s = \"ab\"; s.push(", "1", ")"},
      {"let n = 1; n.push(", "1", ")"},
      {"(1, 2).push(", "3", ")"},
      {"nope.push(", "1", ")"},
      {"let a = (); a.push(", "nope", "); a"},
      {"let a = (); let f() = a.push(", "1", "); f()"},
      {"let a = (); a.at(0).push(", "1", ")"},
  };
  for (const Case& c : cases) {
    std::string lone = std::string(c.before) + c.value + c.after;
    // Turns `a.push(2)` into `a.push(..(2,))`; the comma after the value makes the parentheses an
    // array of one element.
    std::string spread = std::string(c.before) + "..(" + c.value + ",)" + c.after;
    StringRun a = run_code(lone);
    StringRun b = run_code(spread);
    expect_same_run(a, b, lone);
  }
}

// A method called on a variable, whose value the call reads where it lies,
// gives, warns and fails as the same call on the variable's copy in
// parentheses; an argument that changes the variable leaves the call with
// the value it had.
TEST(EvalMethods, AVariablesMethodGivesWhatItsCopyGives) {
  struct Case {
    const char* before;  // up to the target
    const char* target;
    const char* after;  // from the method's dot on
  };
  // Some cases open a parenthesis in `before` and close it in `after`, so that the variable can be
  // read again once the call is done and a change to it would show.
  const Case cases[] = {
      {"let d = (a: 1, b: \"text\"); ", "d", ".at(\"b\")"},
      {"let d = (a: 1); let k = \"a\"; ", "d", ".at(k)"},
      {"let d = (a: 1); ", "d", ".at(\"z\")"},
      {"let d = (a: 1); ", "d", ".at(\"z\", default: none)"},
      {"let d = (a: 1); ", "d", ".at(1)"},
      {"let d = (a: 1); ", "d", ".at(\"a\", 2)"},
      {"let d = (a: 1); ", "d", ".at(nope)"},
      {"let d = (a: 1); ", "d", ".at({ d = (a: 2); \"a\" })"},
      {"let d = (a: 1); (", "d", ".len(), d.keys())"},
      {"let d = (a: 1); ", "d", ".nope()"},
      {"let a = (3, 1, 2); (", "a", ".sorted(), a)"},
      {"let a = (3, 1, 2); (", "a", ".at(-1), a.at(5, default: 0), a.len())"},
      {"let a = (3, 1, 2); ", "a", ".at(3)"},
      {"let a = (3, 1, 2); ", "a", ".at(1.0)"},
      {"let a = (3, 1, 2); ", "a", ".map(x => x * 2)"},
      {"let a = (3, 1, 2); ", "a", ".at(..(0,))"},
      {"let a = (1,); for i in range(3) { a.push(", "a", ".len()) }; a"},
      {"let s = \"abc\"; ", "s", ".len()"},
      {"let f = calc.abs; ", "f", ".with(-1)()"},
      {"", "nope", ".len()"},
  };
  for (const Case& c : cases) {
    std::string lent = std::string(c.before) + c.target + c.after;
    // Turns `d.at(k)` into `(d).at(k)`. The target is the only part that differs, so any
    // difference in the result comes from how it is read.
    std::string copied = std::string(c.before) + "(" + c.target + ")" + c.after;
    StringRun a = run_code(lent);
    StringRun b = run_code(copied);
    expect_same_run(a, b, lent);
  }
  // The argument sets `d` to (a: 2) before `at` runs, yet the call gives 1, the value from before
  // the change. `sorted` returns a new array and leaves `a` in its old order.
  expect_values({
      {"let d = (a: 1); d.at({ d = (a: 2); \"a\" })", "1"},
      {"let a = (3, 1, 2); (a.sorted(), a)", "((1, 2, 3), (3, 1, 2))"},
  });
}

// `push` takes a single positional value, so the 3 is left over and reported.
TEST(EvalMethods, LeftoverArgumentsFailAfterTheChange) {
  StringRun r = run_code("let a = (1,); a.push(2, 3)");
  EXPECT_EQ(r.errors, "unexpected argument\n");
  expect_values({{"let a = (1,); let ok = (a.push(2),); a", "(1, 2)"}});
}

TEST(EvalAssignment, Places) {
  // The right side is complete before anything is assigned, so `(a, b) = (b, a)` swaps the two. A
  // dictionary is taken apart by name and not by position: `u` gets 2 although `w` comes first.
  // `d.new = 1` creates the key, and only then can `+=` read it. Dividing 5 by 2 gives 2.5, so `n`
  // changes from an integer to a float.
  expect_values({
      {"let x = 1; { x = 2 }; x", "2"},
      {"let x = 1; (x) = 5; x", "5"},
      {"let a = (1, 2, 3); a.at(-1) = 0; a", "(1, 2, 0)"},
      {"let d = (:); d.new = 1; d.new += 1; d", "(new: 2)"},
      {"let s = \"a\"; s += \"b\"; s *= 2; s", "\"abab\""},
      {"let n = 6; n -= 1; n /= 2; n", "2.5"},
      {"let f = 1; f = 2; f", "2"},
      {"let (a, b) = (1, 2); (a, b) = (b, a); (a, b)", "(2, 1)"},
      {"let (a, r) = (0, 0); (a, ..r) = (1, 2, 3); (a, r)", "(1, (2, 3))"},
      {"let (u, w) = (0, 0); (u, w) = (w: 1, u: 2); (u, w)", "(2, 1)"},
  });
  // A plain `d.new = 1` may create a key, but `d.new += 1`, `d.at("k") = 1` and the parenthesised
  // `(x.y) = 5` need one that exists. Names from the library, `std` included, are constants.
  expect_errors({
      {"y = 1", "unknown variable: y"},
      {"str = 1", "cannot mutate a constant: str"},
      {"std = 1", "cannot mutate a constant: std"},
      {"let x = (a: 1); (x.y) = 5",
       "dictionary does not contain key \"y\" | use `insert` to add or update values"},
      {"let a = (1, 2, 3); a.at(5) = 0",
       "array index out of bounds (index: 5, len: 3) and no default value was specified"},
      {"let a = (); a.first() = 0", "array is empty"},
      {"let d = (a: 1); d.at(\"k\") = 1",
       "dictionary does not contain key \"k\" | use `insert` to add or update values"},
      {"let d = (a: 1); d.first() = 1", "type dictionary has no method `first`"},
      {"let s = \"a\"; s.first() = \"x\"", "cannot mutate a temporary value"},
      {"let a = (1,); a.at(0, 1) = 2", "unexpected argument"},
      {"let l = 1pt; l.x += 1",
       "fields on length are not yet mutable | try creating a new length with the updated "
       "field value instead"},
      {"let c = [a]; c.x += 1", "cannot mutate fields on content"},
      {"let n = 1; n.x += 1", "integer does not have accessible fields"},
      {"(1).x += 1", "cannot mutate a temporary value"},
      {"let d = (a: 1); d.new += 1",
       "dictionary does not contain key \"new\" | use `insert` to add or update values"},
      {"let x = 1; x += \"a\"", "cannot add integer and string"},
  });
}

// `x += y` gives, warns and fails as `x = x + y` does, for the pairs added
// where the variable's value lies (integers, strings) and the others; a
// string another variable holds too is left as it was.
TEST(EvalAssignment, AddingInPlaceGivesWhatTheSumGives) {
  struct Case {
    const char* start;  // x's value
    const char* right;
  };
  // The sums meet the integer limits from both sides: the largest integer plus 1, and
  // -9223372036854775807 plus -2, one below the smallest. Where the right side is `x`, the head
  // reads `let y = x`, so both variables hold the same string when the addition starts.
  const Case cases[] = {
      {"1", "2"},
      {"-5", "5"},
      {"9223372036854775807", "1"},
      {"-9223372036854775807", "-2"},
      {"1", "1.5"},
      {"\"ab\"", "\"cd\""},
      {"\"\"", "\"\""},
      {"\"a text long enough to live out of line\"", "\"x\""},
      {"\"ab\"", "x"},
      {"\"ab\"", "1"},
      {"1", "\"a\""},
      {"(1,)", "(2,)"},
      {"none", "1"},
      {"1pt", "2pt"},
  };
  for (const Case& c : cases) {
    std::string head = std::string("let x = ") + c.start + "; let y = " + c.right + "; ";
    // The final `x` shows the variable after the addition; if the addition fails, the error is
    // compared instead.
    StringRun added = run_code(head + "x += y; x");
    StringRun summed = run_code(head + "x = x + y; x");
    expect_same_run(added, summed, head);
  }
  // `s += s` reads the string it is extending. The function keeps the `s` it saw when it was
  // defined, so it still returns "a" after the variable has grown, and likewise `t` keeps its "a"
  // through the loop.
  expect_values({
      {"let s = \"ab\"; s += s; s", "\"abab\""},
      {"let s = \"a\"; s += \"\\t\\u{62}\"; (s, \"x\" + \"\\u{79}\")", "(\"a\\tb\", \"xy\")"},
      {"let s = \"a\"; let t = s; for i in range(3) { s += \"b\" }; (s, t)", "(\"abbb\", \"a\")"},
      {"let s = \"a\"; let f() = s; s += \"b\"; (s, f())", "(\"ab\", \"a\")"},
  });
  expect_errors({{"let x = 9223372036854775807; x += 1", "value is too large"}});
}

// Both names are unknown, so the one reported tells which side was evaluated first.
TEST(EvalAssignment, RightSideFirst) {
  // The right side fails before the unknown left side is looked at.
  expect_errors({{"y += z", "unknown variable: z"}});
}
