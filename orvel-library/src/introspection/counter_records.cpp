/*
 * Keeps records of counter reads and first-match queries, and checks afterwards whether their
 * answers settled. Each record stores what was asked, where and from which span. To diagnose, it
 * asks the same question again over each introspector in the history, using a separate engine per
 * run, and compares hashes of the last two answers. If they differ, it returns a diagnostic that
 * covers all the runs. Equality and hashing use the same fields, so equal records hash alike.
 */
#include "orvel-library/introspection/counter_records.h"

#include "orvel-library/foundations/diagnostic_sink.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/engine_scratch.h"
#include "orvel-library/introspection/introspector.h"

namespace orvel::library {

// ---- Counter records ----

namespace {

const char* record_name(CounterRecord::Question q) {
  switch (q) {
    case CounterRecord::Question::At:
      return "CounterAtIntrospection";
    case CounterRecord::Question::Final:
      return "CounterFinalIntrospection";
    case CounterRecord::Question::Both:
      return "CounterBothIntrospection";
  }
  return "";
}

struct Observed {
  Hash128 hash;
  std::string text;
};

// Reduces an answer to a hash for comparing and a text for the hint; a state of 1 and 2 reads "1,
// 2". Success is hashed first, to keep errors and states apart, and errors hash their diagnostics,
// so two different failures count as a change although both read "(errored)".
Observed observe(const SourceResult<CounterState>& r) {
  Hasher h;
  h.write_bool(r.ok());
  if (!r.ok()) {
    h.write_hash(hash_diagnostics(r.error()));
    return {h.finish(), "(errored)"};
  }
  hash_counter_state(h, r.value());
  std::string text;
  for (size_t i = 0; i < r.value().size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(r.value()[i]);
  }
  return {h.finish(), text};
}

// A fresh engine context over one introspector of the history: the
// compile's world and routines, a sink and no memo tracking of its own.
struct FreshEngine {
  // The engine points at this object's own members, so a FreshEngine must stay where it was built
  // and outlive each use of the engine. Diagnostics from the replay land in its own sink and
  // vanish with it.
  FreshEngine(const DiagnoseInputs& inputs, const Introspector& run) : introspector(run) {
    engine.routines = inputs.routines;
    engine.world = inputs.world;
    engine.introspector = &introspector;
    engine.sink = &sink_handle;
  }
  TrackedIntrospector introspector;
  DiagnosticSink sink;
  // Declared after `sink` because it is built from it, and members are initialized in declaration
  // order.
  utils::TrackedMut<DiagnosticSink> sink_handle{sink};
  EngineContext engine;
};

}  // namespace

std::string CounterRecord::debug() const {
  return std::string(record_name(question())) + "(" + debug_counter_key(key_) + ", " +
         debug_location(location_) + ", Span(" + std::to_string(span_) + "))";
}

bool CounterRecord::eq_same_type(const RecordedIntrospection& other) const {
  // The cast is unchecked, so callers must compare only records of the same type.
  const auto& o = static_cast<const CounterRecord&>(other);
  return counter_key_equal(key_, o.key_) && location_ == o.location_ && span_ == o.span_;
}

void CounterRecord::hash_fields(DynHasher& h) const {
  hash_counter_key(h, key_);
  h.write_hash(location_.hash);
  h.write_u64(span_);
}

std::optional<Diagnostic> CounterRecord::diagnose(const DiagnoseInputs& inputs,
                                                  const IntrospectionHistory& history) const {
  std::array<Observed, kHistoryRuns> seen;
  for (size_t i = 0; i < kHistoryRuns; ++i) {
    FreshEngine fresh(inputs, *history.runs[i]);
    switch (question()) {
      case Question::At:
        // Uses the unrecorded form, since this is a replay of a read that already has its record.
        seen[i] = observe(counter_state_at_unrecorded(key_, fresh.engine, location_));
        break;
      case Question::Final:
        seen[i] = observe(counter_final_state(key_, fresh.engine, location_));
        break;
      case Question::Both:
        seen[i] = observe(counter_both_state(key_, fresh.engine, location_));
        break;
    }
  }
  // Only the last two runs decide. Answers of 1, 2, 3, 3, 3, 3 give no warning, while a change
  // from 3 to 4 at the end does. The fixed indices need a history of at least six runs.
  if (seen[4].hash == seen[5].hash) return std::nullopt;

  std::string name = key_.kind() == CounterKey::Kind::Page ? "the page counter"
                                                           : "`" + counter_repr(key_) + "`";
  Diagnostic d;
  d.severity = Severity::Warning;
  d.span = span_;
  d.message = Str("value of " + name + " did not converge");
  std::string list = "the following values were observed:";
  // Lists each run, earlier ones included, to show how the value moved.
  for (size_t i = 0; i < kHistoryRuns; ++i)
    list += "\n- " + history_label(i) + ": " + seen[i].text;
  d.hints.push_back(DiagnosticHint{kDetachedSpan, 0, Str(list)});
  return d;
}

// ---- First-match queries ----

std::string QueryFirstIntrospection::debug() const {
  return "QueryFirstIntrospection(" + repr_selector(selector_) + ", Span(" +
         std::to_string(span_) + "))";
}

std::optional<Diagnostic> QueryFirstIntrospection::diagnose(
    const DiagnoseInputs& inputs, const IntrospectionHistory& history) const {
  std::array<uint64_t, kHistoryRuns> found{};
  std::array<Hash128, kHistoryRuns> hashes{};
  for (size_t i = 0; i < kHistoryRuns; ++i) {
    FreshEngine fresh(inputs, *history.runs[i]);
    std::optional<Value> first = introspector_query_first_tracked(fresh.introspector, selector_);
    // Presence is kept for the message only. The hashes decide, so a different first element is
    // noticed even if both runs found one.
    found[i] = first ? 1 : 0;
    hashes[i] = hash_optional_content(first);
  }
  if (hashes[4] == hashes[5]) return std::nullopt;
  return describe_introspection_change(
      span_, "query for the first " + describe_selector_matches(selector_, "element"), found);
}

bool QueryFirstIntrospection::eq_same_type(const RecordedIntrospection& other) const {
  const auto& o = static_cast<const QueryFirstIntrospection&>(other);
  return span_ == o.span_ && selector_equal(selector_, o.selector_);
}

void QueryFirstIntrospection::hash_fields(DynHasher& h) const {
  h.write_hash(hash_selector(selector_));
  h.write_u64(span_);
}

std::optional<Value> query_first_recorded(EngineContext& engine, const Selector& selector,
                                          SpanBits span) {
  std::optional<Value> first =
      introspector_query_first_tracked(engine_introspector(engine), selector);
  // Recorded whether or not something matched, because an empty answer can change in a later run
  // too.
  sink_push_record_tracked(engine, RecordRef(make_rc<QueryFirstIntrospection>(selector, span)));
  return first;
}

}  // namespace orvel::library
