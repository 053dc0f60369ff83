// The Orvel evaluator's entry points: a parsed source file becomes a module
// (its top-level bindings and its content), a string in markup, code or math
// mode becomes a value. Both are memoized: an unchanged file or string with
// unchanged inputs is not evaluated again, and the warnings of the first run
// are written again into the sink of the run that reuses it.
//
// Errors are returned as lists of diagnostics, warnings go to the sink.
// Evaluations of different files or strings may run on different threads
// at once; they share only read-only inputs and the memo caches.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/world.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-syntax/ast.h"
#include "orvel-syntax/source.h"
#include "orvel-utils/memo.h"

namespace orvel::eval {

using library::SourceResult;
using library::Value;

// The trace kinds of errors that come out of an imported or included file,
// beside a call's 0; their text is the source as written, or the file's
// path for a path value.
inline constexpr uint64_t kImportTraceKind = 2;
inline constexpr uint64_t kIncludeTraceKind = 3;

// The syntax of an evaluated string; the number is what memo keys hash.
enum class EvalMode : uint8_t { Markup = 0, Math = 1, Code = 2 };

// Maps byte offsets of an evaluated string to offsets of a source file.
struct SpanMapper {
  std::vector<syntax::OffsetPair> pairs;  // sorted, the first at string offset 0
  std::size_t len = 0;                    // the text length it covers
};

// How the nodes of an evaluated string get their spans: all at one span, or
// at byte ranges of a file mapped through a `SpanMapper`.
struct StringSpans {
  enum class Kind : uint8_t { Fixed, Mapped };
  Kind kind = Kind::Fixed;
  library::SpanBits span = library::kDetachedSpan;
  syntax::FileId file;
  SpanMapper mapper;
  static StringSpans fixed(library::SpanBits span) { return {Kind::Fixed, span, {}, {}}; }
};

// The module a file evaluates to: named after its file stem, its scope the
// file's top-level bindings in binding order. Values evaluated at `traced`
// go to the sink's traced values when that span lies in this file; then a
// file with syntax errors is still evaluated for them, and fails with its
// syntax errors. The file is a new level of one step on `route`.
SourceResult<Value> evaluate_module_source(const utils::Tracked<library::World>& world,
                                           const library::Library& library,
                                           std::optional<library::SpanBits> traced,
                                           const utils::TrackedMut<library::DiagnosticSink>& sink,
                                           const utils::Tracked<library::NestingRoute>& route,
                                           const syntax::SourceFile& source);

// A string's value: content in markup and math mode, the joined value in
// code mode. The string reads the bindings of `scope` and cannot change them.
// Its level on `route` (the caller's) has no steps of its own, so calls
// nested through strings count towards the caller's depth.
SourceResult<Value> evaluate_text_source(const utils::Tracked<library::World>& world,
                                         const library::Library& library,
                                         const utils::TrackedMut<library::DiagnosticSink>& sink,
                                         const utils::Tracked<library::NestingRoute>& route,
                                         library::CallContext& context, std::string_view text,
                                         const StringSpans& spans, EvalMode mode,
                                         const library::Scope& scope);

// The global scope over an empty math module, built once: the library the
// tool, the fuzz target and the benchmarks run on until the standard
// library is assembled.
const library::Library& interim_library();

// The engine routines the evaluator provides: `eval_string` evaluates with
// the engine's world, its library, sink and route, at a fixed span.
const library::Routines& eval_routines();

}  // namespace orvel::eval
