/*
 * Turns a deprecation into its message plus an optional hint on when the feature goes, and reports
 * such texts through the engine's sink as one warning. The first text becomes the message and the
 * rest become hints with no location of their own.
 */
#include "orvel-library/foundations/deprecation.h"

#include <string>

#include "orvel-library/foundations/diagnostic_sink.h"
#include "support/expect.h"

namespace orvel::library {

HintedMessage deprecation_text(const Deprecation& d) {
  HintedMessage out = hinted(Str(d.message));
  if (d.until) out.push_back(Str("it will be removed in Orvel " + std::string(d.until)));
  return out;
}

void warn_deprecated(EngineContext& engine, SpanBits span, const HintedMessage& texts) {
  support::expect(!texts.empty(), "a deprecation has its message");
  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = span;
  d.message = texts[0];
  for (size_t i = 1; i < texts.size(); ++i)
    d.hints.push_back(DiagnosticHint{kDetachedSpan, 0, texts[i]});
  sink_warn_tracked(engine, std::move(d));
}

}  // namespace orvel::library
