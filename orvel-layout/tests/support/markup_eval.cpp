/*
 * Turns markup strings into values by running them through the interim library, in a world whose
 * source lookup answers not found for every file. Both public functions share one helper, which
 * builds a new world, diagnostic sink, route and context on each call, so nothing carries over
 * from one evaluation to the next. They differ only in how a failed evaluation reaches the caller.
 */
#include "markup_eval.h"

#include <gtest/gtest.h>

#include "orvel-eval/eval.h"
#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/introspection/nesting_route.h"

namespace orvel::layout::testing {

using namespace library;

const Library& NoFilesWorld::library() const { return eval::interim_library(); }

SourceAnswer NoFilesWorld::source(syntax::FileId) const {
  return support::err(FileError{FileError::Kind::NotFound, "/none", {}, {}});
}

namespace {

SourceResult<Value> evaluate(std::string_view markup) {
  NoFilesWorld world;
  utils::Tracked<World> tracked(world);
  DiagnosticSink sink;
  utils::TrackedMut<DiagnosticSink> tsink(sink);
  NestingRoute root;
  utils::Tracked<NestingRoute> route(root);
  CallContext context;
  return eval::evaluate_text_source(tracked, world.library(), tsink, route, context, markup,
                                    eval::StringSpans::fixed(kDetachedSpan), eval::EvalMode::Markup,
                                    Scope());
}

}  // namespace

Value eval_markup_in(std::string_view markup) {
  auto out = evaluate(markup);
  if (!out) {
    ADD_FAILURE() << "evaluation failed: " << out.error().front().message.view();
    // ADD_FAILURE records the failure without leaving the function, so a value must still be
    // returned.
    return empty_content();
  }
  return *out;
}

std::optional<Value> try_eval_markup(std::string_view markup) {
  auto out = evaluate(markup);
  if (!out) return std::nullopt;
  return *out;
}

}  // namespace orvel::layout::testing
