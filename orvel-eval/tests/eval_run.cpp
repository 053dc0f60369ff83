/*
 * Runs source text through the evaluator for the tests and turns the outcome into strings that can
 * be compared. The two runners, one for strings and one for files, set up the tracked world, the
 * diagnostic sink and the route, evaluate, then store either the result or the error lines, and
 * the sink's warnings in both cases. The expect helpers go through run_code, so their cases see
 * the interim library and an empty scope. The thread helper runs a given function with a chosen
 * stack size.
 */
#include "eval_run.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include "orvel-library/foundations/repr.h"

namespace orvel::eval::testing {

// Every diagnostic ends in a newline, the last one too, so an empty list gives an empty string and
// callers can compare with "" to check that nothing was reported.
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
  if (out) {
    run.value = library::repr_string(*out);
    run.result = *out;
  } else {
    run.errors = describe(out.error());
  }
  // Read after success and failure alike, so a run that fails still shows what it warned about.
  run.warnings = describe(to_list(sink.warnings()));
  return run;
}

StringRun run_code(std::string_view code) {
  return eval_string(code, EvalMode::Code, library::Scope(), 0, &interim_library());
}

void expect_same_run(const StringRun& a, const StringRun& b, const std::string& label) {
  EXPECT_EQ(a.value, b.value) << label;
  EXPECT_EQ(a.errors, b.errors) << label;
  EXPECT_EQ(a.warnings, b.warnings) << label;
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

FileRun eval_file(MemoryWorld& world, const std::string& path, std::string text,
                  library::DiagnosticSink* sink_in, uint64_t depth) {
  syntax::FileId id = world.add(path, text);
  auto source = world.source(id);
  utils::Tracked<library::World> tracked(world);
  library::DiagnosticSink local;
  // A caller that passes its own sink can inspect it after the run. The warnings below are read
  // from that whole sink, so it should start out empty.
  library::DiagnosticSink& sink = sink_in ? *sink_in : local;
  utils::TrackedMut<library::DiagnosticSink> tsink(sink);
  Route route(depth);
  auto out =
      evaluate_module_source(tracked, test_library(), std::nullopt, tsink, route.handle, *source);
  FileRun run;
  // Cuts the text a span covers out of `text`, so a failing `#{ 1; 2 }` reports as "2: ...". The
  // offsets are applied to this file's text, so the span must point into it; a span without a
  // range gives "?".
  auto where = [&](library::SpanBits span) {
    syntax::SourceLookup lookup = [&](syntax::FileId f) -> std::optional<syntax::SourceFile> {
      auto s = world.source(f);
      if (!s) return std::nullopt;
      return *s;
    };
    auto range = syntax::span_byte_range(lookup, syntax::Span::from_raw(span));
    if (!range) return std::string("?");
    return text.substr(range->start, range->end - range->start);
  };
  if (out)
    run.module = *out;
  else
    for (const auto& d : out.error())
      run.errors += where(d.span) + ": " + std::string(d.message.view()) + "\n";
  for (const auto& w : sink.warnings())
    run.warnings += where(w.span) + ": " + std::string(w.message.view()) + "\n";
  return run;
}

std::string on_small_stack(std::size_t stack_bytes, std::string (*body)()) {
  struct Job {
    std::string (*body)();
    std::string out;
  } job{body, {}};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return {};
  pthread_attr_setstacksize(&attr, stack_bytes);
  auto run = [](void* p) -> void* {
    auto* j = static_cast<Job*>(p);
    utils::set_memoization_enabled(false);
    j->out = j->body();
    utils::set_memoization_enabled(true);
    return nullptr;
  };
  pthread_t thread;
  bool made = pthread_create(&thread, &attr, run, &job) == 0;
  // The thread took its settings at creation, so the attributes can go whether or not it was made.
  pthread_attr_destroy(&attr);
  if (!made) return {};
  // `job` lives on this stack frame: the join keeps it alive while the thread uses it, and makes
  // `out` complete before it is read.
  pthread_join(thread, nullptr);
  return job.out;
}

}  // namespace orvel::eval::testing
