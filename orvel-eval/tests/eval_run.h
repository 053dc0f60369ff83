// Runs of strings through the evaluator for the tests: the value's repr,
// the errors and the warnings as text.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "memory_world.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/introspection/nesting_route.h"

namespace orvel::eval::testing {

struct StringRun {
  std::optional<Value> result;
  std::string value;   // the repr, or empty on failure
  std::string errors;  // "message" lines, with hints after " | "
  std::string warnings;
};

// One line per diagnostic: its message, then " | " and each hint.
std::string describe(const library::DiagList& list);
library::DiagList to_list(const std::vector<library::Diagnostic>& v);

// A route of `steps` steps: one level on top of the outermost one, whose
// own steps never count.
struct Route {
  explicit Route(uint64_t steps = 0) : level(&root_handle, std::nullopt, steps), handle(level) {}
  library::NestingRoute root;
  utils::Tracked<library::NestingRoute> root_handle{root};
  library::NestingRoute level;
  utils::Tracked<library::NestingRoute> handle;
};

// Evaluates `text` in a fresh in-memory world over `lib` (the test library
// unless given).
StringRun eval_string(std::string_view text, EvalMode mode = EvalMode::Code,
                      const library::Scope& scope = library::Scope(), uint64_t depth = 0,
                      const library::Library* lib = nullptr);

// Evaluates a file; the module's repr or its errors with their source text.
struct FileRun {
  std::optional<Value> module;
  std::string errors;  // "text: message" per error
  std::string warnings;
};
FileRun eval_file(MemoryWorld& world, const std::string& path, std::string text,
                  library::DiagnosticSink* sink_in = nullptr, uint64_t depth = 0);

// Runs `body` on a thread whose stack is `stack_bytes` large, with
// memoization off so that every nested evaluation really runs, and gives
// back what it returned: the stack guard's limits must hold there. An
// empty text means the thread could not be made.
std::string on_small_stack(std::size_t stack_bytes, std::string (*body)());

// Code over the interim library (the whole global scope).
StringRun run_code(std::string_view code);
// Two runs that must agree in value, errors and warnings; `label` names the
// case in a failure.
void expect_same_run(const StringRun& a, const StringRun& b, const std::string& label);

struct CodeCase {
  const char* code;
  const char* expected;  // the repr, or the error lines without the last newline
};
// Each case evaluates without errors to its repr.
void expect_values(std::initializer_list<CodeCase> cases);
// Each case fails with exactly these errors.
void expect_errors(std::initializer_list<CodeCase> cases);

}  // namespace orvel::eval::testing
