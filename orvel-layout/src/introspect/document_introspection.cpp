/*
 * Warns when the document path found for one location still differs between the two runs compared
 * last, naming the element there and listing what each run answered.
 */
#include "orvel-layout/introspect/document_introspection.h"

#include <array>
#include <string>

#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/location_records.h"

namespace orvel::layout {

using library::Diagnostic;
using library::DiagnosticHint;
using library::kHistoryRuns;

std::optional<Diagnostic> DocumentIntrospection::diagnose(
    const library::DiagnoseInputs&, const library::IntrospectionHistory& history) const {
  std::array<std::optional<library::Str>, kHistoryRuns> seen;
  for (size_t i = 0; i < kHistoryRuns; ++i)
    seen[i] = history.runs[i]->document_of_location(location_);
  // The presence flag is hashed first, so no answer and an empty path give different digests.
  auto digest = [](const std::optional<library::Str>& answer) {
    utils::Hasher h;
    h.write_bool(answer.has_value());
    if (answer) h.write_str(answer->view());
    return h.finish();
  };
  // Only runs 4 and 5 decide: answers that changed earlier but agree here, even as two absent
  // ones, give no warning.
  if (digest(seen[4]) == digest(seen[5])) return std::nullopt;

  library::ElementNamed element = library::name_element_at(*history.runs[5], location_);
  Diagnostic d;
  d.severity = library::Severity::Warning;
  d.span = span_;
  d.message = library::Str("document in which the " + element.name + " is located did not stabilize");
  if (element.span)
    d.hints.push_back(DiagnosticHint{*element.span, 0, library::Str(element.name + " was created here")});
  std::string list = "the following path were observed:";
  // Lists every run, including those that agreed; the quotes keep an empty path distinct from
  // none.
  for (size_t i = 0; i < kHistoryRuns; ++i)
    list += "\n- " + library::history_label(i) + ": " +
            (seen[i] ? "\"" + std::string(seen[i]->view()) + "\"" : std::string("none"));
  d.hints.push_back(DiagnosticHint{library::kDetachedSpan, 0, library::Str(list)});
  return d;
}

}  // namespace orvel::layout
