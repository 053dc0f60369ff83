// Diagnostics: engine errors and warnings with a span, hints and a trace;
// hinted messages for failures that do not know their position yet.
#pragma once

#include <string_view>
#include <vector>

#include "orvel-library/foundations/shared.h"
#include "orvel-library/foundations/value.h"
#include "support/result.h"

namespace orvel::library {

enum class Severity : uint8_t { Error = 0, Warning = 1 };

struct DiagnosticHint {
  SpanBits span = kDetachedSpan;
  uint64_t sub_range = 0;
  Str text;
};

struct TraceEntry {
  uint64_t kind = 0;
  Str text;  // for a call, the called function's name
  SpanBits span = kDetachedSpan;
};

struct Diagnostic {
  Severity severity = Severity::Error;
  SpanBits span = kDetachedSpan;
  uint64_t sub_range = 0;  // start in the high 32 bits, end in the low; 0 = whole span
  Str message;
  EcoVec<TraceEntry> trace;
  EcoVec<DiagnosticHint> hints;
};

using DiagList = EcoVec<Diagnostic>;

// Item 0 is the message, the rest are hints; never empty when an error.
using HintedMessage = EcoVec<Str>;

// Results of operations that know spans, and of value-level operations.
template <class T>
using SourceResult = support::Result<T, DiagList>;
template <class T>
using HintedResult = support::Result<T, HintedMessage>;

inline HintedMessage hinted(Str message) {
  HintedMessage m;
  m.push_back(std::move(message));
  return m;
}
inline HintedMessage hinted(Str message, Str hint) {
  HintedMessage m;
  m.push_back(std::move(message));
  m.push_back(std::move(hint));
  return m;
}

// One error at the span: item 0 as the message, the other items as hints.
DiagList hinted_error_at(SpanBits span, HintedMessage message);
// Appends hints with the detached span, after any already present.
Diagnostic add_hints_to_diagnostic(Diagnostic d, std::vector<Str> hints);
// A one-entry list with an error at the span.
DiagList error_at(SpanBits span, Str message);

// The messages joined for a user text, one per line.
std::string join_messages(const DiagList& list);

}  // namespace orvel::library
