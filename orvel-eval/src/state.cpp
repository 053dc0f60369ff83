#include "state.h"

#include "orvel-library/foundations/diagnostic_sink.h"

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

void trace_inspected_value(EvaluatorState&, const Value&) {}

}  // namespace orvel::eval
