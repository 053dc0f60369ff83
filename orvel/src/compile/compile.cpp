#include "orvel/compile.h"

#include <array>
#include <unordered_set>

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
DiagList deduplicated(const DiagList& errors) {
  DiagList out;
  std::unordered_set<utils::Hash128> seen;
  for (const Diagnostic& e : errors)
    if (seen.insert(library::warning_key(e)).second) out.push_back(e);
  return out;
}

library::Styles paged_target_style() {
  library::Property target;
  target.element = &library::element_record<library::TargetElem>();
  target.field = 0;
  target.value = library::Rc<library::PropertyValue>(
      library::make_rc<library::TypedProperty<library::Target>>(library::Target::Paged));
  library::Styles styles;
  styles.push_back(library::Style(std::move(target)));
  return styles;
}

Diagnostic convergence_warning(size_t explained) {
  Diagnostic d;
  d.severity = library::Severity::Warning;
  d.message = library::Str("document did not converge within five attempts");
  std::string more = "see " + std::to_string(explained) + " additional warning" +
                     (explained == 1 ? "" : "s") + " for more details";
  d.hints.push_back(library::DiagnosticHint{library::kDetachedSpan, 0, library::Str(more)});
  d.hints.push_back(library::DiagnosticHint{
      library::kDetachedSpan, 0, library::Str("see " + std::string(kConvergenceHelp) + " for help")});
  return d;
}

// The warnings that say why the fifth layout still differed: one per
// record of that layout that explains itself, behind the convergence
// warning; nothing when no record does.
std::vector<Diagnostic> explain_divergence(const utils::Tracked<library::World>& world,
                                           const library::Routines* routines,
                                           const DiagnosticSink& fifth,
                                           const std::vector<PagedDocument>& documents) {
  library::IntrospectionHistory history;
  history.runs[0] = &library::empty_introspector();
  for (size_t i = 0; i < documents.size(); ++i) history.runs[i + 1] = documents[i].introspector.get();
  library::DiagnoseInputs inputs{&world, routines};
  DiagnosticSink explained;
  for (const library::RecordRef& record : fifth.records())
    if (std::optional<Diagnostic> w = record->diagnose(inputs, history))
      library::sink_warn(explained, *w);
  std::vector<Diagnostic> warnings = explained.take().warnings;
  if (warnings.empty()) return warnings;
  warnings.insert(warnings.begin(), convergence_warning(warnings.size()));
  return warnings;
}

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

  std::vector<PagedDocument> documents;
  documents.reserve(kMaxLayouts);
  for (size_t attempt = 1; attempt <= kMaxLayouts; ++attempt) {
    const library::Introspector& previous = documents.empty()
                                                ? library::empty_introspector()
                                                : *documents.back().introspector;
    // Every distinct question this layout asks, with its answer's hash.
    TrackedIntrospector::Recorder calls(nullptr);
    TrackedIntrospector tracked_previous(previous, nullptr, &calls);
    DiagnosticSink sink;
    utils::TrackedMut<library::DiagnosticSink> tracked_sink(sink);
    library::NestingRoute route;
    utils::Tracked<library::NestingRoute> tracked_route(route);
    library::EngineContext engine;
    engine.routines = routines;
    engine.world = &tracked_world;
    engine.introspector = &tracked_previous;
    engine.traced = traced;
    engine.sink = &tracked_sink;
    engine.route = &tracked_route;

    library::SourceResult<PagedDocument> laid_out = layout(engine, content, styles);
    if (!laid_out) return failed(run_sink, laid_out.error(), attempt);
    documents.push_back(std::move(*laid_out));

    // Stable when the new document answers every question as the old one
    // did (checked in recording order, up to the first difference).
    bool stable = TrackedIntrospector(*documents.back().introspector).validate(calls.take());
    if (stable) {
      library::sink_extend(run_sink, sink.take());
      break;
    }
    if (attempt == kMaxLayouts) {
      std::vector<Diagnostic> explanation =
          explain_divergence(tracked_world, routines, sink, documents);
      library::sink_extend(run_sink, sink.take());
      for (const Diagnostic& w : explanation) library::sink_warn(run_sink, w);
    }
  }

  size_t layouts = documents.size();
  if (!run_sink.delayed().empty()) {
    DiagList delayed;
    for (const Diagnostic& e : run_sink.delayed()) delayed.push_back(e);
    return failed(run_sink, delayed, layouts);
  }
  return CompileOutcome{std::move(documents.back()), run_sink.take().warnings, layouts};
}

std::string join_diagnostic_messages(std::span<const library::Diagnostic> diagnostics) {
  std::string out;
  for (size_t i = 0; i < diagnostics.size(); ++i) {
    if (i > 0) out += "; ";
    out += diagnostics[i].message.view();
  }
  return out;
}

}  // namespace orvel
