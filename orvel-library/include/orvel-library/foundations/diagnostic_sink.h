// What one run (an evaluation, a realization or layout of some part, a
// whole compile attempt) produces besides its result: convergence records,
// delayed errors, warnings and traced values.
//
// Contract: a sink is used by one thread at a time; results of parallel
// work are merged with `extend` after it returns. A warning with the span
// and message of one already kept is dropped (the first stays, whatever its
// hints); delayed errors are never de-duplicated; at most kMaxTracedValues
// traced values are kept, the first ones. Library functions write through
// the tracked handle of their EngineContext: every one of the six writes is
// recorded, so a memoized result makes its writes again on a cache hit.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/foundations/styles.h"
#include "orvel-library/introspection/recorded_introspection.h"
#include "orvel-utils/hash128_map.h"
#include "orvel-utils/memo.h"

namespace orvel::library {

struct EngineContext;

inline constexpr size_t kMaxTracedValues = 10;

struct TracedValue {
  Value value;
  std::optional<Styles> styles;
};

// The four lists of a sink, as `extend` takes them.
struct SinkLists {
  std::vector<RecordRef> records;
  std::vector<Diagnostic> delayed;
  std::vector<Diagnostic> warnings;
  std::vector<TracedValue> values;
};

class DiagnosticSink {
 public:
  void push_record(RecordRef record) { records_.push_back(std::move(record)); }
  void delay(Diagnostic error) { delayed_.push_back(std::move(error)); }
  void delay_all(const std::vector<Diagnostic>& errors);
  void warn(const Diagnostic& warning);
  void trace_value(Value value, std::optional<Styles> styles);
  void extend(SinkLists lists);

  const std::vector<RecordRef>& records() const { return records_; }
  const std::vector<Diagnostic>& delayed() const { return delayed_; }
  const std::vector<Diagnostic>& warnings() const { return warnings_; }
  const std::vector<TracedValue>& values() const { return values_; }
  // Empties the sink into its four lists.
  SinkLists take();

 private:
  std::vector<RecordRef> records_;
  std::vector<Diagnostic> delayed_;
  std::vector<Diagnostic> warnings_;
  // The warnings kept, by a hash of span and message: per slot the hash's
  // high 32 bits and the warning's index + 1, 0 when free; open addressing,
  // at most half full. Eight bytes a slot keep the table of a sink with
  // thousands of warnings within the nearer caches; an equal hash is
  // checked against the kept warning itself.
  std::vector<uint64_t> seen_;
  size_t seen_count_ = 0;
  bool keep_warning(const Diagnostic& warning);
  std::vector<TracedValue> values_;
};

// The two texts a warning is de-duplicated by.
Hash128 warning_key(const Diagnostic& warning);

// Records the warning unless one with its span and message is kept.
void sink_warn(DiagnosticSink& sink, const Diagnostic& warning);
// Appends the four lists; warnings through sink_warn, values up to the cap.
void sink_extend(DiagnosticSink& sink, SinkLists lists);

// The six writes, in their fixed order, as a memoized call records them.
struct SinkWrite {
  struct PushRecord {
    RecordRef record;
  };
  struct Delay {
    Diagnostic error;
  };
  struct DelayAll {
    std::vector<Diagnostic> errors;
  };
  struct Warn {
    Diagnostic warning;
  };
  struct Trace {
    TracedValue value;
  };
  struct Extend {
    SinkLists lists;
  };
  std::variant<PushRecord, Delay, DelayAll, Warn, Trace, Extend> write;
};

void apply_sink_write(DiagnosticSink& sink, const SinkWrite& w);

// The writes through the engine's tracked sink; without a sink (a call made
// outside a compilation) they go nowhere. The warning is made a warning.
void sink_warn_tracked(EngineContext& engine, Diagnostic warning);
void sink_push_record_tracked(EngineContext& engine, RecordRef record);
void sink_delay_tracked(EngineContext& engine, Diagnostic error);
void sink_trace_value_tracked(EngineContext& engine, Value value, std::optional<Styles> styles);

}  // namespace orvel::library

template <>
struct orvel::utils::TrackTraits<orvel::library::DiagnosticSink> {
  using Write = orvel::library::SinkWrite;
  static void apply(orvel::library::DiagnosticSink& sink, const Write& w) {
    orvel::library::apply_sink_write(sink, w);
  }
};
