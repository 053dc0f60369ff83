/*
 * Explains why a location's page, position or page numbering did not settle between runs. The
 * diagnose method replays its question on each introspector in the history, compares hashes of the
 * last two answers, and uses the printed text of all of them for the hint. The element lookup
 * defined here also serves other diagnostics, and a separate function words the warning for
 * changed queries.
 */
#include "orvel-library/introspection/location_records.h"

#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/introspection/location_value.h"

namespace orvel::library {

// The table is indexed by the enum's numeric value, so its order has to follow Question, and a new
// question needs a new entry to keep the index in range.
const char* LocationRecord::name() const {
  static constexpr const char* kNames[] = {"PageIntrospection", "PositionIntrospection",
                                           "PageNumberingIntrospection"};
  return kNames[static_cast<int>(question())];
}

// Falls back to the plain word "element" when nothing is found at the location, so messages still
// read well. A detached span is returned as no span, which lets callers leave out the "created
// here" hint.
ElementNamed name_element_at(const Introspector& introspector, Location location) {
  std::optional<Value> found = introspector.query_first(Selector::location(location));
  if (!found) return {"element", std::nullopt};
  const ContentRef c = found->as_content();
  ElementNamed out{std::string(c.elem->name), std::nullopt};
  if (c.span != kDetachedSpan) out.span = c.span;
  return out;
}

namespace {

std::string points(double units) {
  return format_float_repr(units / kUnitsPerPt, int16_t{0}, false, "pt");
}

// One run's answer as the method would have shown it, with its hash.
struct ObservedLocation {
  Hash128 hash;
  std::string text;
};

// Missing answers get the same fallbacks as the recorded methods: page 1, or the origin of page 1.
// A run without an answer therefore equals one that really gave that value, just as a script would
// see it.
ObservedLocation observe(LocationRecord::Question q, const Introspector& in, Location l) {
  switch (q) {
    case LocationRecord::Question::Page: {
      uint64_t page = in.page(l).value_or(1);
      return {hash_count(page), "page " + std::to_string(page)};
    }
    case LocationRecord::Question::Position: {
      PagedPosition p = position_or_origin(in.position(l));
      return {hash_position_answer(p),
              "page " + std::to_string(p.page) + " at (" + points(p.x) + ", " + points(p.y) + ")"};
    }
    case LocationRecord::Question::PageNumbering: {
      const Numbering* n = in.page_numbering(l);
      return {hash_optional_numbering(n), "`" + repr_string(numbering_to_value(n)) + "`"};
    }
  }
  return {};
}

}  // namespace

std::optional<Diagnostic> LocationRecord::diagnose(const DiagnoseInputs&,
                                                   const IntrospectionHistory& history) const {
  // The methods' answers depend on the introspector alone, so each run's
  // question is asked of it directly: a fresh scope with nothing to keep.
  std::array<ObservedLocation, kHistoryRuns> seen;
  for (size_t i = 0; i < kHistoryRuns; ++i)
    seen[i] = observe(question(), *history.runs[i], location_);
  if (seen[4].hash == seen[5].hash) return std::nullopt;

  // The name and span come from the final run, so they describe the element as it last stood.
  ElementNamed element = name_element_at(*history.runs[5], location_);
  std::string subject;
  const char* observed = "";
  switch (question()) {
    case Question::Page:
      subject = "page number of the " + element.name;
      observed = "page numbers";
      break;
    case Question::Position:
      subject = element.name + " position";
      observed = "positions";
      break;
    case Question::PageNumbering:
      subject = "numbering of the page on which the " + element.name + " is located";
      observed = "numberings";
      break;
  }
  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = span_;
  d.message = Str(subject + " did not stabilize");
  if (element.span)
    d.hints.push_back(DiagnosticHint{*element.span, 0, Str(element.name + " was created here")});
  std::string list = std::string("the following ") + observed + " were observed:";
  for (size_t i = 0; i < kHistoryRuns; ++i)
    list += "\n- " + history_label(i) + ": " + seen[i].text;
  d.hints.push_back(DiagnosticHint{kDetachedSpan, 0, Str(list)});
  return d;
}

// Assumes the caller has already found a change, as it returns a diagnostic without checking for
// one. With 3 and then 4 matches the text starts "number of"; with 3 and 3 the matches differ in
// some other way, and it starts "query for".
Diagnostic describe_query_change(const Selector& selector, SpanBits span,
                                 const std::array<ContentMatches, kHistoryRuns>& matches) {
  std::string selection = describe_selector_matches(selector, "elements");
  std::array<uint64_t, kHistoryRuns> counts{};
  for (size_t i = 0; i < kHistoryRuns; ++i) counts[i] = matches[i].size();
  bool count_changed = hash_count(counts[4]) != hash_count(counts[5]);
  return describe_introspection_change(
      span, (count_changed ? "number of " : "query for ") + selection, counts);
}

}  // namespace orvel::library
