/*
 * Records a query that expects exactly one element and reports it when the answer keeps changing
 * between runs. diagnose asks each run's introspector again, keeping a hash of the result to
 * detect a change and a 0 or 1 to describe it. The span and selector alone make up the record's
 * identity in equality and hashing.
 */
#include "orvel-library/introspection/query_unique_record.h"

#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/introspector.h"

namespace orvel::library {

Diagnostic explain_query_introspection(SpanBits span, std::string_view what,
                                       const std::array<uint64_t, kHistoryRuns>& found) {
  return describe_introspection_change(span, "query for a unique " + std::string(what), found);
}

std::string QueryUniqueIntrospection::debug() const {
  return "QueryUniqueIntrospection(" + repr_selector(selector_) + ", Span(" +
         std::to_string(span_) + "))";
}

std::optional<Diagnostic> QueryUniqueIntrospection::diagnose(
    const DiagnoseInputs&, const IntrospectionHistory& history) const {
  // The unique query needs nothing of the engine, so asking each
  // introspector directly is asking it in a fresh, discarded scope.
  std::array<uint64_t, kHistoryRuns> found{};
  std::array<Hash128, kHistoryRuns> hashes{};
  for (size_t i = 0; i < kHistoryRuns; ++i) {
    IntrospectResult<Value> r = history.runs[i]->query_unique(selector_);
    // Any failure counts as 0, so the number tells that there was no unique element but not why.
    found[i] = r.ok() ? 1 : 0;
    hashes[i] = hash_content_result(r);
  }
  // Hashes are compared, not the 0 or 1: if both runs find an element but not the same one, the
  // numbers are 1 and 1, yet the warning is still given.
  if (hashes[4] == hashes[5]) return std::nullopt;
  return explain_query_introspection(span_, describe_selector_matches(selector_, "element"), found);
}

bool QueryUniqueIntrospection::eq_same_type(const RecordedIntrospection& other) const {
  const auto& o = static_cast<const QueryUniqueIntrospection&>(other);
  return span_ == o.span_ && selector_equal(selector_, o.selector_);
}

// Feeds the same two fields that eq_same_type compares, so equal records hash alike.
void QueryUniqueIntrospection::hash_fields(DynHasher& h) const {
  hash_selector_dyn(h, selector_);
  h.write_u64(span_);
}

}  // namespace orvel::library
