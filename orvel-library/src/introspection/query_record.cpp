/*
 * Runs a selector query against the introspector and records that it was asked, so that a result
 * which keeps changing can be reported later. query_recorded does the asking and pushes a
 * QueryIntrospection holding the selector and span, but not the matches. diagnose then repeats the
 * query on each run in the history and compares the runs at indices 4 and 5.
 */
#include "orvel-library/introspection/query_record.h"

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/call_context.h"
#include "orvel-library/introspection/location_records.h"
#include "orvel-library/introspection/selector_debug.h"

namespace orvel::library {

std::string QueryIntrospection::debug() const {
  return "QueryIntrospection(" + debug_selector(selector_) + ", Span(" + std::to_string(span_) + "))";
}

std::optional<Diagnostic> QueryIntrospection::diagnose(const DiagnoseInputs&,
                                                       const IntrospectionHistory& history) const {
  std::array<ContentMatches, kHistoryRuns> matches;
  for (size_t i = 0; i < kHistoryRuns; ++i) {
    // A handle without a recorder: what these runs ask is kept nowhere.
    TrackedIntrospector scratch(*history.runs[i]);
    matches[i] = introspector_query_tracked(scratch, selector_);
  }
  // Only these two runs decide whether there is a warning; a change among earlier ones alone is
  // passed over. The matches of every run still go into the description.
  if (hash_content_matches(matches[4]) == hash_content_matches(matches[5])) return std::nullopt;
  return describe_query_change(selector_, span_, matches);
}

bool QueryIntrospection::eq_same_type(const RecordedIntrospection& other) const {
  // The cast is unchecked: the caller must have made sure that both records are of this type.
  const auto& o = static_cast<const QueryIntrospection&>(other);
  return span_ == o.span_ && selector_equal(selector_, o.selector_);
}

void QueryIntrospection::hash_fields(DynHasher& h) const {
  hash_selector_dyn(h, selector_);
  h.write_u64(span_);
}

ContentMatches query_recorded(EngineContext& engine, const Selector& selector, SpanBits span) {
  ContentMatches found = introspector_query_tracked(engine_introspector(engine), selector);
  sink_push_record_tracked(engine, RecordRef(make_rc<QueryIntrospection>(selector, span)));
  return found;
}

}  // namespace orvel::library
