#include "eval_run.h"

#include <gtest/gtest.h>

#include "orvel-library/foundations/repr.h"

namespace orvel::eval::testing {

std::string describe(const library::DiagList& list) {
  std::string out;
  for (const auto& d : list) {
    out += std::string(d.message.view());
    for (const auto& h : d.hints) out += " | " + std::string(h.text.view());
    out += "\n";
  }
  return out;
}

library::DiagList to_list(const std::vector<library::Diagnostic>& v) {
  library::DiagList l;
  for (const auto& d : v) l.push_back(d);
  return l;
}

StringRun eval_string(std::string_view text, EvalMode mode, const library::Scope& scope,
                      uint64_t depth, const library::Library* lib) {
  MemoryWorld world;
  utils::Tracked<library::World> tracked(world);
  library::DiagnosticSink sink;
  utils::TrackedMut<library::DiagnosticSink> tsink(sink);
  Route route(depth);
  library::CallContext context;
  auto out =
      evaluate_text_source(tracked, lib ? *lib : test_library(), tsink, route.handle, context, text,
                           StringSpans::fixed(library::kDetachedSpan), mode, scope);
  StringRun run;
  if (out)
    run.value = library::repr_string(*out);
  else
    run.errors = describe(out.error());
  run.warnings = describe(to_list(sink.warnings()));
  return run;
}

StringRun run_code(std::string_view code) {
  return eval_string(code, EvalMode::Code, library::Scope(), 0, &interim_library());
}

void expect_values(std::initializer_list<CodeCase> cases) {
  for (const CodeCase& c : cases) {
    StringRun r = run_code(c.code);
    EXPECT_EQ(r.errors, "") << c.code;
    EXPECT_EQ(r.value, c.expected) << c.code;
  }
}

void expect_errors(std::initializer_list<CodeCase> cases) {
  for (const CodeCase& c : cases) {
    StringRun r = run_code(c.code);
    EXPECT_EQ(r.value, "") << c.code;
    EXPECT_EQ(r.errors, std::string(c.expected) + "\n") << c.code;
  }
}

}  // namespace orvel::eval::testing
