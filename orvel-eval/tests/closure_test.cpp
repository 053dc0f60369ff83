#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "argument_hash.h"
#include "eval_run.h"
#include "orvel-library/foundations/context.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-utils/memo.h"

using namespace orvel;
using namespace orvel::eval;
using namespace orvel::eval::testing;

TEST(EvalClosures, CapturesAndCalls) {
  expect_values({
      {"let x = 1; let f() = x; x = 2; f()", "1"},
      {"let fns = (); for i in (0, 1, 2) { fns.push(() => i) }; fns.map(f => f())", "(0, 1, 2)"},
      {"let fac(n) = if n <= 1 { 1 } else { n * fac(n - 1) }; fac(5)", "120"},
      {"let f(f) = f; f(3)", "3"},
      {"let y = 5; let f(y: y) = y; (f(), f(y: 1))", "(5, 1)"},
      {"let g(a, ..rest, b) = (a, rest, b); g(1, 2, 3, 4)", "(1, arguments(2, 3), 4)"},
      {"let g(a, ..) = a; g(1, 2, k: 3)", "1"},
      {"let g(..r) = r; g(1, k: 2)", "arguments(k: 2, 1)"},
      {"let g((a, b), _) = a + b; g((1, 2), 9)", "3"},
      {"let g(x) = { return x; [after] }; g(7)", "7"},
      {"let g() = { [a]; return }; g()", "[a]"},
      {"let m = (f: 1); let g(a: m.f) = a; g()", "1"},
      {"let z() = q; 1", "1"},
      {"let s(n) = str(n); s(2)", "\"2\""},
      // More bindings than a call keeps in its frame, a top scope moved
      // into the stack by a block, and captures of it outliving the call.
      {"let g(a, b, c, d, e, f: 6) = (a, b, c, d, e, f); g(1, 2, 3, 4, 5)",
       "(1, 2, 3, 4, 5, 6)"},
      {"let g(a, b) = { let c = a + b; let h() = (a, c); h }; let k = g(1, 2); (k(), g(3, 4)())",
       "((1, 3), (3, 7))"},
      {"let g(n) = if n == 0 { () } else { let r = g(n - 1); r.push(n); r }; g(4)",
       "(1, 2, 3, 4)"},
      // Calls nested deeper than the scope lists a thread keeps for them.
      {"let g(n) = if n == 0 { 0 } else { let r = g(n - 1); r + n }; g(40)", "820"},
      // Captures are read where the closure keeps them: a closure made in
      // a body captures from them, a body's own binding hides them, and a
      // copy changed in the body leaves them as they were for the next call.
      {"let x = 1; let g() = { let h() = x; h }; g()()", "1"},
      {"let x = 1; let f() = { let x = x + 1; x }; (f(), f(), x)", "(2, 2, 1)"},
      {"let a = (1,); let f() = { let b = a; b.push(2); (a, b) }; (f(), f())",
       "(((1,), (1, 2)), ((1,), (1, 2)))"},
  });
}

TEST(EvalClosures, CallErrors) {
  expect_errors({
      {"let f(x) = x; f(x: 1)", "the argument `x` is positional | try removing `x:`"},
      {"let f(x) = x; f()", "missing argument: x"},
      {"let f((a, b)) = a; f()", "missing argument: pattern parameter"},
      {"let f(..r, a, b) = a; f(1)", "missing argument: b"},
      {"let f(a: 1) = a; f(b: 2)", "unexpected argument: b"},
      {"let f(a: 1) = a; f(2)", "unexpected argument"},
      {"let z() = q; z()", "unknown variable: q"},
      {"let f = () => f; f()", "unknown variable: f"},
      {"let x = 1; let f() = { x = 2 }; f()",
       "variables from outside the function are read-only and cannot be modified"},
      {"let a = (1,); let f() = a.push(2); f()",
       "variables from outside the function are read-only and cannot be modified"},
      {"let d = (k: 1); let f() = { d.k += 1 }; f()",
       "variables from outside the function are read-only and cannot be modified"},
      {"let f() = { break }; f()", "cannot break outside of loop"},
  });
}

namespace {

std::atomic<int> ticks{0};

// tick(n): counts the runs of the closure bodies that call it.
struct Tick {
  static constexpr library::NativeInfo info{
      .name = "tick",
      .title = "Tick",
      .docs = "Counts its calls.",
      .qualified_name = "tick",
  };
  static auto params() { return std::tuple{library::Positional<int64_t>{"n"}}; }
  static library::CastInfo returns() { return library::CastInfo::any(); }
  static SourceResult<Value> call(library::Call&, int64_t n) {
    ticks += static_cast<int>(n);
    return Value::none();
  }
};

const library::Library& tick_library() {
  static const library::Library lib = [] {
    library::Scope scope = interim_library().global_scope();
    library::define_native(scope, "tick", library::native_record<Tick>());
    return library::make_library(library::new_module("global", std::move(scope)),
                                 library::new_module("math", library::Scope()));
  }();
  return lib;
}

struct ModuleRun {
  SourceResult<Value> module;
  std::string warnings;
};

ModuleRun eval_module(MemoryWorld& world, syntax::FileId id) {
  utils::Tracked<library::World> tracked(world);
  library::DiagnosticSink sink;
  utils::TrackedMut<library::DiagnosticSink> tsink(sink);
  Route route;
  auto source = world.source(id);
  auto out =
      evaluate_module_source(tracked, tick_library(), std::nullopt, tsink, route.handle, *source);
  return {std::move(out), describe(to_list(sink.warnings()))};
}

// Calls the module's `f` with one positional argument, outside any call
// site of the file, in a sink of its own.
ModuleRun call_f(MemoryWorld& world, const Value& module, int64_t arg) {
  utils::Tracked<library::World> tracked(world);
  library::DiagnosticSink sink;
  utils::TrackedMut<library::DiagnosticSink> tsink(sink);
  Route route;
  library::EngineContext engine;
  engine.routines = &eval_routines();
  engine.world = &tracked;
  engine.sink = &tsink;
  engine.route = &route.handle;
  library::CallContext context;
  library::Args args;
  args.push_positional(Value::integer(arg));
  const Value& f = module.as_module()->scope.bindings.find("f")->value;
  auto out = library::call_func(f, engine, context, std::move(args));
  return {std::move(out), describe(to_list(sink.warnings()))};
}

}  // namespace

TEST(EvalClosureMemo, OneCallSiteRunsOnceAndReplaysItsWarnings) {
  MemoryWorld world;
  ticks = 0;
  auto id = world.add("/memo.orv",
                      "#let f(x) = { let is = 1; tick(1); x }\n"
                      "#for i in range(3) { let y = f(1) }\n"
                      "#f(1) #f(2)\n");
  ModuleRun first = eval_module(world, id);
  ASSERT_TRUE(first.module.ok()) << describe(first.module.error());
  // The loop's call site runs once; the other two sites are entries of
  // their own.
  EXPECT_EQ(ticks.load(), 3);

  ticks = 0;
  ModuleRun a = call_f(world, *first.module, 7);
  ModuleRun b = call_f(world, *first.module, 7);
  EXPECT_EQ(ticks.load(), 1);
  ASSERT_TRUE(b.module.ok());
  EXPECT_EQ(library::repr_string(*b.module), "7");
  EXPECT_NE(b.warnings, "");
  EXPECT_EQ(a.warnings, b.warnings);
}

TEST(EvalClosureMemo, EightThreadsShareTheCache) {
  MemoryWorld world;
  auto id = world.add("/threads.orv",
                      "#let fib(n) = if n <= 1 { n } else { fib(n - 1) + fib(n - 2) }\n"
                      "#let f(x) = fib(x)\n");
  ModuleRun module = eval_module(world, id);
  ASSERT_TRUE(module.module.ok());
  std::vector<std::thread> threads;
  std::vector<std::string> results(8);
  for (std::size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] {
      for (int64_t n = 0; n < 12; ++n) {
        ModuleRun r = call_f(world, *module.module, n);
        results[i] += r.module ? library::repr_string(*r.module) + " " : "error ";
      }
    });
  for (auto& t : threads) t.join();
  for (const std::string& r : results) EXPECT_EQ(r, "0 1 1 2 3 5 8 13 21 34 55 89 ");
}

// Large arrays and dictionaries enter a call's key by a hash the thread
// remembers for the collection it saw: at one call site, a collection
// changed in place after a call must run the body again, and an equal one
// built anew must find the first call's entry.
TEST(EvalClosureMemo, LargeArgumentsAreKeyedByWhatTheyHoldWhenCalled) {
  struct Case {
    const char* name;
    const char* body;    // of f(a)
    const char* init;    // d's first value, and its third, built anew
    const char* change;  // made to d in place after the first call
    const char* out;     // f(d) in the three rounds
  };
  const Case cases[] = {
      {"an array changed in place", "a.at(0)", "range(10)", "d.at(0) = 99", "(0, 99, 0)"},
      {"an array grown in place", "a.len()", "range(10)", "d.push(1)", "(10, 11, 10)"},
      {"a dictionary changed in place", "a.a", "(a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8)",
       "d.insert(\"a\", 5)", "(1, 5, 1)"},
      {"a dictionary grown in place", "a.len()", "(a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8)",
       "d.insert(\"i\", 9)", "(8, 9, 8)"},
      {"a small array", "a.at(0)", "(1, 2)", "d.at(0) = 7", "(1, 7, 1)"},
      {"a large array inside a small one", "a.at(0).at(0)", "(range(10),)", "d.at(0).at(0) = 5",
       "(0, 5, 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source =
        std::string("#let f(a) = { tick(1); ") + c.body + " }\n#let d = " + c.init +
        "\n#let out = ()\n#for round in range(3) {\n  out.push(f(d))\n" + "  if round == 0 { " +
        c.change + " }\n  if round == 1 { d = " + c.init + " }\n}\n";
    MemoryWorld world;
    ticks = 0;
    ModuleRun run = eval_module(world, world.add("/large.orv", source));
    ASSERT_TRUE(run.module.ok()) << describe(run.module.error());
    const auto& bindings = run.module->as_module()->scope.bindings;
    EXPECT_EQ(library::repr_string(bindings.find("out")->value), c.out);
    EXPECT_EQ(ticks.load(), 2);
  }
}

// One call site calling different functions in turn with equal arguments:
// each function's calls are entries of their own, whatever function the
// site called last.
TEST(EvalClosureMemo, OneCallSiteCallingFunctionsInTurnKeepsTheirEntriesApart) {
  MemoryWorld world;
  ticks = 0;
  ModuleRun run = eval_module(
      world, world.add("/turns.orv",
                       "#let f(x) = { tick(1); x + 1 }\n#let g(x) = { tick(1); x + 2 }\n"
                       "#let same(x) = { tick(1); x + 1 }\n"
                       "#let out = ()\n#for k in (f, g, same, f, g, same) { out.push(k(1)) }\n"));
  ASSERT_TRUE(run.module.ok()) << describe(run.module.error());
  const auto& bindings = run.module->as_module()->scope.bindings;
  EXPECT_EQ(library::repr_string(bindings.find("out")->value), "(2, 3, 2, 2, 3, 2)");
  EXPECT_EQ(ticks.load(), 3);
}

// The scalars a call's key writes without the value hash's walk are
// written exactly as that walk writes them.
TEST(EvalClosureMemo, ScalarArgumentsEnterTheKeyAsTheirValueHash) {
  const Value values[] = {Value::none(),          Value::auto_(),         Value::boolean(true),
                          Value::boolean(false),  Value::integer(0),      Value::integer(-7),
                          Value::integer(1 << 30), Value::str(library::Str("x")), Value::float_(1.5)};
  for (const Value& v : values) {
    SCOPED_TRACE(library::repr_string(v));
    const auto fed = utils::hash128([&](utils::Hasher& h) { feed_argument(h, v); });
    const auto hashed = utils::hash128([&](utils::Hasher& h) { library::hash_value(h, v); });
    EXPECT_EQ(fed, hashed);
  }
}

namespace {

// shown(c): what the context element's show rule does, without the
// location and styles: calls the element's function with no arguments.
struct Shown {
  static constexpr library::NativeInfo info{
      .name = "shown",
      .title = "Shown",
      .docs = "Runs a context expression's function.",
      .qualified_name = "shown",
  };
  static auto params() { return std::tuple{library::Positional<library::ContentValue>{"c"}}; }
  static library::CastInfo returns() { return library::CastInfo::any(); }
  static SourceResult<Value> call(library::Call& call, library::ContentValue c) {
    const auto& elem = static_cast<const library::ContextElem&>(*c.v.as_content().header);
    return library::call_func(elem.func, call.engine, call.context, library::Args{});
  }
};

const library::Library& shown_library() {
  static const library::Library lib = [] {
    library::Scope scope = interim_library().global_scope();
    library::define_native(scope, "shown", library::native_record<Shown>());
    return library::make_library(library::new_module("global", std::move(scope)),
                                 library::new_module("math", library::Scope()));
  }();
  return lib;
}

StringRun shown_run(const char* code) {
  return eval_string(code, EvalMode::Code, library::Scope(), 0, &shown_library());
}

}  // namespace

TEST(EvalClosures, ContextExpressions) {
  // The body runs only when the element's function is called.
  for (auto [code, expected] : std::initializer_list<CodeCase>{
           {"let y = 1; let c = context { y + 1 }; shown(c)", "2"},
           {"let c = context { let x = 1; x }; shown(c)", "1"},
           {"let c = context undefined-name; 1", "1"},
       }) {
    StringRun r = shown_run(code);
    EXPECT_EQ(r.errors, "") << code;
    EXPECT_EQ(r.value, expected) << code;
  }
  StringRun r = shown_run("let y = 0; let c = context { y = 1 }; shown(c)");
  EXPECT_EQ(r.errors,
            "variables from outside the context expression are read-only and cannot be modified\n");
  // The function is internal to the element.
  expect_errors({{"let c = context 1; c.func", "context does not have field \"func\""}});
}

namespace {

utils::Hash128 closure_hash(const char* code) {
  StringRun r = eval_string(code);
  EXPECT_TRUE(r.result) << code << ": " << r.errors;
  return r.result ? library::hash128_of(*r.result) : utils::Hash128{};
}

}  // namespace

// A closure is keyed by its text and captures, however often its syntax is
// parsed again: the same text gives the same key, and one changed token
// (which leaves every node's number as it was) a different one.
TEST(EvalClosures, HashFollowsTextAndCaptures) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  for (const Case& c : {
           Case{"let f(x) = x + 1; f", "let f(x) = x + 1; f", true},
           Case{"let f(x) = x + 1; f", "let f(x) = x + 2; f", false},
           Case{"let f(x) = x + 1; f", "let g(x) = x + 1; g", false},
           Case{"let a = 1; let f() = a; f", "let a = 2; let f() = a; f", false},
           Case{"let a = 1; let f() = a; f", "let a = 1; let f() = a; f", true},
       }) {
    EXPECT_EQ(closure_hash(c.a) == closure_hash(c.b), c.same) << c.a << " / " << c.b;
  }
}
