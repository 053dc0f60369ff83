#include <gtest/gtest.h>

#include "eval_run.h"

using namespace orvel;
using namespace orvel::eval;
using namespace orvel::eval::testing;

namespace {

StringRun run(std::string_view code) {
  return eval_string(code, EvalMode::Code, library::Scope(), 0, &interim_library());
}

struct Case {
  const char* code;
  const char* expected;
};

}  // namespace

TEST(EvalRules, SetAndShowValues) {
  for (const Case& c : std::initializer_list<Case>{
           // A false condition evaluates neither the target nor the arguments.
           {"set undefined-name(also-undefined) if false", "[]"},
           {"{ set text(red) }", "styled(child: [], ..)"},
           {"[a]; set text(red); [b]", "sequence([a], styled(child: [b], ..))"},
           {"show: it => [X#it]; [a]", "sequence([X], [a])"},
           {"show: [gone]; [a]", "[gone]"},
           {"show heading: set text(red) if false; [a]", "styled(child: [a], ..)"},
           {"show regex(\"a\"): x => x; [a]", "styled(child: [a], ..)"},
       }) {
    StringRun r = run(c.code);
    EXPECT_EQ(r.errors, "") << c.code;
    EXPECT_EQ(r.value, c.expected) << c.code;
  }
}

TEST(EvalRules, Errors) {
  for (const Case& c : std::initializer_list<Case>{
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
       }) {
    StringRun r = run(c.code);
    EXPECT_EQ(r.value, "") << c.code;
    EXPECT_EQ(r.errors, std::string(c.expected) + "\n") << c.code;
  }
}

TEST(EvalRules, ShowPageWarns) {
  StringRun r = run("show page: set text(red)");
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.warnings,
            "`show page` is not supported and has no effect | customize pages with `set "
            "page(..)` instead\n");
}
