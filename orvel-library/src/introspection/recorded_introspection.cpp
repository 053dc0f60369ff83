/*
 * Holds what the recorded introspections share: the labels of the history runs, the base behaviour
 * of records made of a location and a span, and the wording of the warning for an answer that did
 * not settle. The describing functions only build text and a diagnostic; the caller has already
 * decided that there is something to report.
 */
#include "orvel-library/introspection/recorded_introspection.h"

#include "orvel-library/introspection/selector.h"

namespace orvel::library {

// Index 0 gives "run 1", and the last index, kHistoryRuns - 1, gives "final".
std::string history_label(size_t index) {
  if (index + 1 == kHistoryRuns) return "final";
  return "run " + std::to_string(index + 1);
}

std::string LocatedRecord::debug() const {
  return std::string(name()) + "(" + debug_location(location_) + ", Span(" +
         std::to_string(span_) + "))";
}

bool LocatedRecord::eq_same_type(const RecordedIntrospection& other) const {
  // Unchecked cast, so both records must already be known to have the same type.
  const auto& o = static_cast<const LocatedRecord&>(other);
  return location_ == o.location_ && span_ == o.span_;
}

void LocatedRecord::hash_fields(DynHasher& h) const {
  h.write_u64(location_.hash.lo);
  h.write_u64(location_.hash.hi);
  h.write_u64(span_);
}

std::string describe_selector_matches(const Selector& selector, std::string_view noun) {
  switch (selector.kind()) {
    case SelectorKind::Elem: {
      std::string text = std::string(selector.element()->name) + " " + std::string(noun);
      // A filter list adds "matching": with the noun "element", an element named heading gives
      // "heading element", or "matching heading element" when filtered.
      return selector.filters() ? "matching " + text : text;
    }
    case SelectorKind::Label:
      return std::string(noun) + " labelled `" + repr_selector(selector) + "`";
    default:
      return std::string(noun) + " matching `" + repr_selector(selector) + "`";
  }
}

Diagnostic describe_introspection_change(SpanBits span, std::string_view subject,
                                         const std::array<uint64_t, kHistoryRuns>& numbers) {
  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = span;
  d.message = Str(std::string(subject) + " did not stabilize");
  // The answer can change while the count stays the same, such as 3 elements in both runs but
  // different ones. Listing equal numbers would explain nothing, so the hint is left out then.
  if (numbers[4] != numbers[5]) {
    std::string hint = "the following numbers of elements were observed:";
    for (size_t i = 0; i < kHistoryRuns; ++i)
      hint += "\n- " + history_label(i) + ": " + std::to_string(numbers[i]);
    d.hints.push_back(DiagnosticHint{kDetachedSpan, 0, Str(hint)});
  }
  return d;
}

}  // namespace orvel::library
