#include "orvel-library/introspection/recorded_introspection.h"

#include "orvel-library/introspection/selector.h"

namespace orvel::library {

std::string history_label(size_t index) {
  if (index + 1 == kHistoryRuns) return "final";
  return "run " + std::to_string(index + 1);
}

std::string describe_selector_matches(const Selector& selector, std::string_view noun) {
  switch (selector.kind()) {
    case SelectorKind::Elem: {
      std::string text = std::string(selector.element()->name) + " " + std::string(noun);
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
  if (numbers[4] != numbers[5]) {
    std::string hint = "the following numbers of elements were observed:";
    for (size_t i = 0; i < kHistoryRuns; ++i)
      hint += "\n- " + history_label(i) + ": " + std::to_string(numbers[i]);
    d.hints.push_back(DiagnosticHint{kDetachedSpan, 0, Str(hint)});
  }
  return d;
}

}  // namespace orvel::library
