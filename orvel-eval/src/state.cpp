/*
 * Reports to the engine's sink for the evaluator: warnings with their hints, and inspected values
 * together with the styles active around them.
 */
#include "state.h"

#include <vector>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/styles.h"

namespace orvel::eval {

void warn_at(EvaluatorState& state, SpanBits span, Str message, std::vector<Str> hints) {
  Diagnostic d;
  d.severity = library::Severity::Warning;
  d.span = span;
  d.message = std::move(message);
  for (Str& h : hints)
    d.hints.push_back(library::DiagnosticHint{library::kDetachedSpan, 0, std::move(h)});
  library::sink_warn_tracked(state.engine, std::move(d));
}

namespace {

// The entries of a chain as one list, outermost first, so that later
// entries win as they do in the chain.
library::Styles flatten_chain(const library::StyleChain& chain) {
  // Links run from the innermost outward and are read back in reverse: an inner link [c] inside an
  // outer [a, b] gives a, b, c.
  std::vector<const library::StyleChain*> links;
  for (const library::StyleChain* link = &chain; link; link = link->outer()) links.push_back(link);
  library::Styles out;
  for (auto it = links.rbegin(); it != links.rend(); ++it)
    for (std::size_t i = 0; i < (*it)->size(); ++i) out.push_back((*it)->begin()[i]);
  return out;
}

}  // namespace

void trace_inspected_value(EvaluatorState& state, const Value& value) {
  std::optional<library::Styles> styles;
  // Without a context or its styles the value is traced with no style list, which differs from an
  // empty one.
  if (state.context && state.context->styles) styles = flatten_chain(*state.context->styles);
  library::sink_trace_value_tracked(state.engine, value, std::move(styles));
}

}  // namespace orvel::eval
