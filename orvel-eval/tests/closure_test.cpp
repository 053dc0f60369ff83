#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "eval_run.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-utils/memo.h"

using namespace orvel;
using namespace orvel::eval;
using namespace orvel::eval::testing;

namespace {

StringRun run(std::string_view code) {
  return eval_string(code, EvalMode::Code, library::Scope(), 0, &interim_library());
}

struct Case {
  const char* code;
  const char* expected;  // the repr, or the error lines
};

}  // namespace

TEST(EvalClosures, CapturesAndCalls) {
  for (const Case& c : std::initializer_list<Case>{
           {"let x = 1; let f() = x; x = 2; f()", "1"},
           {"let fns = (); for i in (0, 1, 2) { fns.push(() => i) }; fns.map(f => f())",
            "(0, 1, 2)"},
           {"let fac(n) = if n <= 1 { 1 } else { n * fac(n - 1) }; fac(5)", "120"},
           {"let f(f) = f; f(3)", "3"},
           {"let y = 5; let f(y: y) = y; (f(), f(y: 1))", "(5, 1)"},
           {"let g(a, ..rest, b) = (a, rest, b); g(1, 2, 3, 4)",
            "(1, arguments(2, 3), 4)"},
           {"let g(a, ..) = a; g(1, 2, k: 3)", "1"},
           {"let g(..r) = r; g(1, k: 2)", "arguments(k: 2, 1)"},
           {"let g((a, b), _) = a + b; g((1, 2), 9)", "3"},
           {"let g(x) = { return x; [after] }; g(7)", "7"},
           {"let g() = { [a]; return }; g()", "[a]"},
           {"let m = (f: 1); let g(a: m.f) = a; g()", "1"},
           {"let z() = q; 1", "1"},
           {"let s(n) = str(n); s(2)", "\"2\""},
       }) {
    StringRun r = run(c.code);
    EXPECT_EQ(r.errors, "") << c.code;
    EXPECT_EQ(r.value, c.expected) << c.code;
  }
}

TEST(EvalClosures, CallErrors) {
  for (const Case& c : std::initializer_list<Case>{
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
           {"let f() = { break }; f()", "cannot break outside of loop"},
       }) {
    StringRun r = run(c.code);
    EXPECT_EQ(r.value, "") << c.code;
    EXPECT_EQ(r.errors, std::string(c.expected) + "\n") << c.code;
  }
}
