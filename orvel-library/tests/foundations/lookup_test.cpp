/*
 * Checks how a name is resolved through a stack of scopes, in code and in math, and which hints
 * follow an unknown name. One shared library is built on first use, and stack_with puts a few
 * local integers on top of it. Each lookup result is flattened by lookup_outcome to a single
 * string, so a binding found and a failure with hints compare the same way. The last test drives
 * the stack itself through enter, exit and leave and uses lookups to see which scope is on top.
 */
#include "orvel-library/foundations/lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "orvel-library/foundations/global_scope.h"
#include "orvel-library/foundations/module.h"

namespace orvel::library {
namespace {

// The global scope builder takes a function that makes the html module, not a finished value. An
// empty module is enough here, as no test looks inside it.
Value lookup_html_module() { return new_module("html", Scope()); }

const Library& library() {
  // Built once and kept for the whole run. Scopes hold only a pointer to the library, so it has to
  // outlive each stack made by stack_with.
  static const Library lib = [] {
    Scope math;
    scope_set_category(math, Category::Math);
    scope_define_value(math, "alpha", Value::symbol_single("α"));
    Value math_module = new_module("math", std::move(math));
    // The order matters: math_module goes into the global scope here and is moved away on the next
    // line.
    Value global = build_global_scope(math_module, make_dict(), Features(), &lookup_html_module);
    return make_library(std::move(global), std::move(math_module));
  }();
  return lib;
}

// The value's integer, the module's name, or the error with its hints.
std::string lookup_outcome(const HintedResult<const Binding*>& r) {
  if (r) {
    // The result points at a binding owned by a scope, so it is read while the stack and the
    // library are still alive.
    const Value& v = (*r)->value;
    if (v.is(ValueKind::Int)) return std::to_string(v.as_int());
    if (v.is(ValueKind::Module)) return "module " + v.module_name().str();
    if (v.is(ValueKind::Symbol)) return "symbol " + std::string(v.symbol_text());
    if (v.is(ValueKind::Func)) return "function";
    return "value";
  }
  // The first entry is the message and the rest are hints, joined by a bar in their order.
  // Expected texts therefore pin the hints' order as well as their wording.
  std::string out = r.error()[0].str();
  for (size_t i = 1; i < r.error().size(); ++i) out += " | " + r.error()[i].str();
  return out;
}

Scopes stack_with(std::initializer_list<std::pair<const char*, int64_t>> locals) {
  Scopes s;
  s.library = &library();
  // Three entries leave three enclosing scopes, index 0 the outermost, below an empty top that
  // takes the locals. Tests may thus fill enclosing[0] and enclosing[1] directly.
  for (int depth = 0; depth < 3; ++depth) s.enter();
  for (const auto& [name, v] : locals) scope_define_value(s.top, name, Value::integer(v));
  return s;
}

TEST(Lookup, CodeAndMathFindTheirNames) {
  Scopes s = stack_with({{"x", 1}});
  scope_define_value(s.enclosing[0], "y", Value::integer(2));
  scope_define_value(s.enclosing[1], "y", Value::integer(3));
  // The table walks the search order: the top scope, the enclosing scopes from the inside out,
  // then the library. alpha is bound in the math module alone, so code does not find it, while
  // calc is missing in math but known globally and gets hints on how to reach it. The last case
  // has two letters of two UTF-8 bytes each, so the spacing hint must split by character and not
  // by byte.
  struct Case {
    bool math;
    const char* name;
    const char* want;
  } cases[] = {
      {false, "x", "1"},
      {false, "y", "3"},  // the innermost enclosing scope wins
      {true, "y", "3"},
      {false, "calc", "module calc"},
      {false, "std", "module global"},
      {true, "std", "module global"},
      {true, "alpha", "symbol α"},
      {false, "alpha", "unknown variable: alpha"},
      {false, "a-b",
       "unknown variable: a-b | if you meant to use subtraction, try adding spaces around the "
       "minus sign: `a - b`"},
      {false, "a-b-c",
       "unknown variable: a-b-c | if you meant to use subtraction, try adding spaces around the "
       "minus signs: `a - b - c`"},
      {true, "calc",
       "unknown variable: calc | `calc` is not available directly in math, but is in the standard "
       "library | to access `calc` in code mode you can add a hash: `#calc` | or access `calc` in "
       "math mode by using the `std` module: `std.calc`"},
      {true, "true",
       "unknown variable: true | if you meant to use a literal, try adding a hash before it: "
       "`#true`"},
      {true, "xy",
       "unknown variable: xy | if you meant to display multiple letters as is, try adding spaces "
       "between each letter: `x y` | or if you meant to display this as text, try placing it in "
       "quotes: `\"xy\"`"},
      {true, "éß",
       "unknown variable: éß | if you meant to display multiple letters as is, try adding spaces "
       "between each letter: `é ß` | or if you meant to display this as text, try placing it in "
       "quotes: `\"éß\"`"},
  };
  for (const Case& c : cases) {
    auto r = c.math ? lookup_variable_in_math(s, c.name) : lookup_variable(s, c.name);
    EXPECT_EQ(lookup_outcome(r), c.want) << (c.math ? "math " : "code ") << c.name;
  }
}

TEST(Lookup, LocalNamesShadowTheLibrary) {
  Scopes s = stack_with({{"std", 7}, {"calc", 8}});
  EXPECT_EQ(lookup_outcome(lookup_variable(s, "std")), "7");
  EXPECT_EQ(lookup_outcome(lookup_variable_in_math(s, "std")), "7");
  EXPECT_EQ(lookup_outcome(lookup_variable(s, "calc")), "8");
  // Shadowing stays on the stack: the library's own binding of calc is still the module.
  EXPECT_EQ(scope_get(library().global_scope(), "calc")->value.module_name(), "calc");
}

TEST(Lookup, WithoutALibraryOnlyTheStackIsSearched) {
  Scopes s;
  scope_define_value(s.top, "x", Value::integer(1));
  EXPECT_EQ(lookup_outcome(lookup_variable(s, "x")), "1");
  EXPECT_EQ(lookup_outcome(lookup_variable(s, "std")), "unknown variable: std");
  // Without a library nothing is global, so math gives the letter hints.
  EXPECT_EQ(lookup_outcome(lookup_variable_in_math(s, "calc")).substr(0, 60),
            "unknown variable: calc | if you meant to display multiple le");
}

TEST(Lookup, EnterAndExitKeepTheStackInOrder) {
  Scopes s;
  scope_define_value(s.top, "x", Value::integer(1));
  s.enter();
  scope_define_value(s.top, "x", Value::integer(2));
  EXPECT_EQ(lookup_outcome(lookup_variable(s, "x")), "2");
  // exit hands the removed scope back to the caller with its one binding, and x means the outer 1
  // again.
  Scope left = s.exit();
  EXPECT_EQ(left.bindings.size(), 1u);
  EXPECT_EQ(lookup_outcome(lookup_variable(s, "x")), "1");
  EXPECT_TRUE(s.enclosing.empty());

  // A scope entered is empty and unmarked, however marked the one it
  // covers; leaving gives the covered one back whole.
  s.top.flag = 1;
  s.top.category = 3;
  // The second round repeats the steps after a scope with a binding and a set flag has been left,
  // so anything carried over from that scope into the next one entered would show.
  for (int round = 0; round < 2; ++round) {
    s.enter();
    EXPECT_TRUE(s.top.bindings.empty());
    EXPECT_EQ(s.top.flag, 0);
    EXPECT_FALSE(s.top.category.has_value());
    EXPECT_EQ(lookup_outcome(lookup_variable(s, "x")), "1");
    scope_define_value(s.top, "y", Value::integer(round));
    s.top.flag = 1;
    s.leave();
    EXPECT_EQ(lookup_outcome(lookup_variable(s, "y")), "unknown variable: y");
    EXPECT_EQ(s.top.flag, 1);
    // The covered scope has its own flag, category and single binding x, and nothing of the y
    // defined above it.
    EXPECT_EQ(s.top.category, std::optional<uint8_t>(3));
    EXPECT_EQ(s.top.bindings.size(), 1u);
  }
}

}  // namespace
}  // namespace orvel::library
