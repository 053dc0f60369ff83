/*
 * Compiles the main source into an HTML document along the same path as the paged compile:
 * evaluate once, then convert the content in the shared attempt loop. A wrapper around the
 * caller's world swaps in the library with the HTML feature, and everything after it uses the
 * wrapper. Each run realizes the content, converts the pairs into a node tree, assigns anchors,
 * and builds the introspector that the next run reads. Runs stay in a list until the loop is done,
 * as the loop points into them; the last one supplies the document.
 */
#include "orvel/compile_html.h"

#include <memory>

#include "../compile/attempts.h"
#include "../compile/main_file.h"
#include "orvel-eval/eval.h"
#include "orvel-html/html_introspector.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/layout/locator.h"
#include "orvel-library/foundations/lookup.h"
#include "orvel-library/foundations/style_chain.h"
#include "orvel-library/foundations/target.h"
#include "orvel-library/foundations/value_display.h"
#include "orvel-library/introspection/nesting_route.h"
#include "orvel-library/model/footnote_container.h"
#include "orvel/compile.h"
#include "orvel/routines.h"
#include "orvel/standard_library.h"

namespace orvel {

namespace {

namespace lib = library;
using lib::DiagList;
using lib::Diagnostic;
using lib::DiagnosticSink;
using lib::TrackedIntrospector;

// The caller's world with the library that has the HTML feature.
class HtmlWorld final : public lib::World {
 public:
  // Keeps only a reference, so the inner world has to outlive this object. Apart from the library,
  // every answer is forwarded unchanged.
  explicit HtmlWorld(const lib::World& inner) : inner_(inner) {}
  const lib::Library& library() const override { return html_standard_library(); }
  const lib::FontBook& font_book() const override { return inner_.font_book(); }
  syntax::FileId main() const override { return inner_.main(); }
  lib::SourceAnswer source(syntax::FileId id) const override { return inner_.source(id); }
  lib::FileAnswer file(syntax::FileId id) const override { return inner_.file(id); }
  std::optional<lib::Font> font(std::size_t index) const override { return inner_.font(index); }
  std::optional<lib::Datetime> today(std::optional<lib::Duration> offset) const override {
    return inner_.today(offset);
  }

 private:
  const lib::World& inner_;
};

// Returns the warnings gathered up to the failure along with the errors, each equal error once.
HtmlCompileOutcome html_failed(DiagnosticSink& sink, const DiagList& errors, size_t attempts) {
  return HtmlCompileOutcome{support::err(deduplicated(errors)), sink.take().warnings, attempts};
}

// Sets field 0 of the target element to Html, so rules that look up the target in the chain choose
// the HTML variant.
lib::Styles html_target_style() {
  lib::Property target;
  target.element = &lib::element_record<lib::TargetElem>();
  target.field = 0;
  target.value =
      lib::Rc<lib::PropertyValue>(lib::make_rc<lib::TypedProperty<lib::Target>>(lib::Target::Html));
  lib::Styles styles;
  styles.push_back(lib::Style(std::move(target)));
  return styles;
}

// What one run made: the document and the introspector the next run reads.
struct HtmlRun {
  html::HtmlDocument document;
  lib::Rc<html::HtmlIntrospector> introspector;
};

// Does one run of the loop. The order matters: realization gives the pairs, conversion fills the
// tree and the builder, and only then are the recorded questions complete enough to choose
// anchors. An error at either step returns before `asked` is written.
lib::SourceResult<HtmlRun> convert_document(lib::EngineContext& engine,
                                            const lib::ContentValue& content,
                                            lib::StyleChain styles,
                                            TrackedIntrospector::Recorder& calls,
                                            std::vector<TrackedIntrospector::Query>& asked) {
  // Everything the caller set stands outside of any container.
  lib::Styles flat = lib::flatten_style_chain(styles);
  lib::mark_styles_outside(flat);
  lib::StyleChain base(flat);

  HtmlRun run;
  // The document's info starts from the styles the caller set; realization then gets a pointer to
  // the same info.
  lib::document_info_from_styles(run.document.info, base);
  lib::document_info_fill_locale(run.document.info, base);

  // Realization's level adds nothing to the nesting depth.
  lib::NestingRoute level(engine.route, std::nullopt, 0);
  utils::Tracked<lib::NestingRoute> level_handle(level);
  // A copy of the engine, so the new route, which lives only in this function, never ends up in
  // the caller's engine. The introspector pointer is shared, so questions still reach the same
  // recorder.
  lib::EngineContext realizing = engine;
  realizing.route = &level_handle;
  lib::SplitLocator split;
  lib::RealizationArena arena;
  LW_TRY(std::vector<lib::ContentStylePair> pairs,
         engine.routines->realize(lib::RealizationKind::Document, &run.document.info, realizing,
                                  split, arena, content, base));

  // Held by shared pointer, since the finished document takes the tree over at the end.
  auto tree = std::make_shared<html::HtmlTree>();
  lib::DocumentIntrospector::Builder builder;
  builder.page(std::nullopt, lib::empty_content());
  LW_TRY_VOID(html::html_convert_pairs(realizing, split, pairs, *tree, &builder));

  // Taken after realization and conversion, as both can ask questions through the engine.
  asked = calls.take();
  std::vector<lib::Location> anchored;
  // Only locations whose anchor was asked for are collected. The anchors given to them here go
  // into this run's introspector, so it is the next run that reads them: a first run sees the
  // empty introspector whatever it asks.
  for (const auto& q : asked)
    if (q.call.op == lib::IntrospectorOp::LocationAnchor) anchored.push_back(q.call.location);
  run.document.anchors = html::html_assign_anchors(*tree, anchored);
  // Remembers where the footnote container ended up. Should the content hold several, the last
  // located one wins.
  for (const lib::Value& v : tree->located)
    if (v.as_content().elem == &lib::element_record<lib::FootnoteContainer>())
      run.document.endnotes = v.as_content().header->location;
  // Has to follow the anchor assignment, because the introspector is built with the finished
  // anchors, and the conversion, because that is what fills the builder.
  run.introspector = lib::make_rc<html::HtmlIntrospector>(builder.finish(), run.document.anchors);
  // The tree is moved last; the steps above still read and change it through the local pointer.
  run.document.tree = std::move(tree);
  return run;
}

}  // namespace

HtmlCompileOutcome compile_html_document(const lib::World& outer,
                                         std::optional<lib::SpanBits> traced) {
  // From here on the wrapper is used in place of the caller's world, so evaluation and every run
  // see the same library.
  HtmlWorld world(outer);
  DiagnosticSink run_sink;
  // This variable has the same name as the namespace alias. `lib::` below still means the
  // namespace, because lookup of a name before `::` ignores variables.
  const lib::Library& lib = world.library();
  syntax::FileId main = world.main();
  lib::SourceAnswer source = world.source(main);
  if (!source) {
    DiagList error;
    error.push_back(main_file_error(world, main, source.error()));
    return html_failed(run_sink, error, 0);
  }

  utils::Tracked<lib::World> tracked_world(world);
  utils::TrackedMut<lib::DiagnosticSink> tracked_run_sink(run_sink);
  lib::NestingRoute eval_route;
  utils::Tracked<lib::NestingRoute> tracked_eval_route(eval_route);
  lib::SourceResult<lib::Value> module = eval::evaluate_module_source(
      tracked_world, lib, traced, tracked_run_sink, tracked_eval_route, *source);
  if (!module) return html_failed(run_sink, module.error(), 0);
  // The notes of the whole document are listed after it.
  lib::ContentValue content{lib::join_content(lib::module_into_content(std::move(*module)),
                                              lib::make_content(lib::FootnoteContainer()))};

  const lib::Routines* routines = &engine_routines();
  // The library's base styles are empty: the chain is the target alone.
  lib::Styles target = html_target_style();
  lib::StyleChain styles(target);

  // Owns each run's introspector while the loop holds a bare pointer to it; all of them have to
  // last until a possible explanation after the fifth run.
  std::vector<HtmlRun> runs;
  runs.reserve(kMaxLayouts);
  AttemptsOutcome attempts = run_compile_attempts(
      tracked_world, routines, traced, run_sink,
      [&](lib::EngineContext& engine,
          TrackedIntrospector::Recorder& calls) -> lib::SourceResult<AttemptOutput> {
        AttemptOutput out;
        LW_TRY(HtmlRun run, convert_document(engine, content, styles, calls, out.asked));
        runs.push_back(std::move(run));
        // The pointer is taken from the stored run, not from the local one that was moved away.
        out.introspector = runs.back().introspector.get();
        return out;
      });
  if (attempts.errors) return html_failed(run_sink, *attempts.errors, attempts.attempts);

  // Checked once the loop has ended, so delayed errors of runs that were replaced do not fail the
  // compile.
  if (!run_sink.delayed().empty()) {
    DiagList delayed;
    for (const Diagnostic& e : run_sink.delayed()) delayed.push_back(e);
    return html_failed(run_sink, delayed, attempts.attempts);
  }
  // Only the last document is moved out; the earlier runs and all the introspectors in the list
  // are released on return.
  return HtmlCompileOutcome{std::move(runs.back().document), run_sink.take().warnings,
                            attempts.attempts};
}

}  // namespace orvel
