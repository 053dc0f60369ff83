/*
 * Evaluates the main source once into content, then lays that content out repeatedly through the
 * shared attempt loop, keeping every document until the loop is over. One sink spans the whole
 * compile: evaluation writes to it directly, while a layout's sink is merged in only when the loop
 * accepts that layout. Every failing path ends in the same helper, which removes repeated errors
 * and still returns the warnings gathered so far. The layout step is a parameter, and the public
 * entry point passes the real page layout.
 */
#include "orvel/compile.h"

#include <array>

#include "attempts.h"
#include "main_file.h"
#include "orvel-eval/eval.h"
#include "orvel-layout/pages/document.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel/routines.h"

namespace orvel {

namespace {

using library::DiagList;
using library::Diagnostic;
using library::DiagnosticSink;
using library::PagedDocument;
using library::TrackedIntrospector;

// Of equal errors (span and message) the first, in their order.
library::Styles paged_target_style() {
  // The target is an ordinary style property, field 0 of the target element, so whatever reads the
  // chain finds Paged there.
  library::Property target;
  target.element = &library::element_record<library::TargetElem>();
  target.field = 0;
  target.value = library::Rc<library::PropertyValue>(
      library::make_rc<library::TypedProperty<library::Target>>(library::Target::Paged));
  library::Styles styles;
  styles.push_back(library::Style(std::move(target)));
  return styles;
}

// The warnings come from the compile's sink, so those of evaluation survive a failed layout, while
// the failed layout's own do not.
CompileOutcome failed(DiagnosticSink& sink, const DiagList& errors, size_t layouts) {
  return CompileOutcome{support::err(deduplicated(errors)), sink.take().warnings, layouts};
}

}  // namespace

CompileOutcome compile_document(const library::World& world,
                                std::optional<library::SpanBits> traced) {
  return compile_document_with(world, traced, &layout::lay_out_page_runs);
}

CompileOutcome compile_document_with(const library::World& world,
                                     std::optional<library::SpanBits> traced,
                                     const PageLayout& layout) {
  DiagnosticSink run_sink;
  const library::Library& lib = world.library();
  syntax::FileId main = world.main();
  library::SourceAnswer source = world.source(main);
  // Without a source nothing has been evaluated or laid out, hence the layout count of 0.
  if (!source) {
    DiagList error;
    error.push_back(main_file_error(world, main, source.error()));
    return failed(run_sink, error, 0);
  }

  utils::Tracked<library::World> tracked_world(world);
  utils::TrackedMut<library::DiagnosticSink> tracked_run_sink(run_sink);
  library::NestingRoute eval_route;
  utils::Tracked<library::NestingRoute> tracked_eval_route(eval_route);
  library::SourceResult<library::Value> module = eval::evaluate_module_source(
      tracked_world, lib, traced, tracked_run_sink, tracked_eval_route, *source);
  if (!module) return failed(run_sink, module.error(), 0);
  library::ContentValue content{library::module_into_content(std::move(*module))};

  const library::Routines* routines = &engine_routines();
  // The library's base styles are empty: the chain is the target alone.
  library::Styles target = paged_target_style();
  library::StyleChain styles(target);

  // The loop receives bare introspector pointers into these documents. Dropping an earlier
  // document would leave the next layout, or the final explanation, reading freed memory.
  std::vector<PagedDocument> documents;
  documents.reserve(kMaxLayouts);
  AttemptsOutcome attempts = run_compile_attempts(
      tracked_world, routines, traced, run_sink,
      [&](library::EngineContext& engine,
          TrackedIntrospector::Recorder& calls) -> library::SourceResult<AttemptOutput> {
        // An error leaves the lambda here, before anything is stored. The questions are taken
        // after the layout, because they are recorded while it runs.
        LW_TRY(PagedDocument laid_out, layout(engine, content, styles));
        documents.push_back(std::move(laid_out));
        return AttemptOutput{documents.back().introspector.get(), calls.take()};
      });
  if (attempts.errors) return failed(run_sink, *attempts.errors, attempts.attempts);

  size_t layouts = documents.size();
  // Delayed errors do not stop the loop; they count only if they are still there at its end. One
  // raised by a layout that was replaced went away with that layout's sink.
  if (!run_sink.delayed().empty()) {
    DiagList delayed;
    for (const Diagnostic& e : run_sink.delayed()) delayed.push_back(e);
    return failed(run_sink, delayed, layouts);
  }
  // The last document is the stable one, or the fifth. The list cannot be empty, since a loop
  // without errors has stored at least one.
  return CompileOutcome{std::move(documents.back()), run_sink.take().warnings, layouts};
}

// Messages "a" and "b" give "a; b", and an empty span gives an empty string.
std::string join_diagnostic_messages(std::span<const library::Diagnostic> diagnostics) {
  std::string out;
  for (size_t i = 0; i < diagnostics.size(); ++i) {
    if (i > 0) out += "; ";
    out += diagnostics[i].message.view();
  }
  return out;
}

}  // namespace orvel
