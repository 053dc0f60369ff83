/*
 * Gathers records, delayed errors, warnings and traced values, dropping repeated warnings and
 * values past a cap. The tracked functions wrap an event in a SinkWrite and hand it to the
 * engine's sink if there is one; apply_sink_write turns such a write back into the matching call
 * on a DiagnosticSink. Repeats are found through a hash table whose slots refer to the kept
 * warnings by position, so the table and the list must change together.
 */
#include "orvel-library/foundations/diagnostic_sink.h"

#include "orvel-library/foundations/func.h"
#include "orvel-utils/quick_hash.h"

namespace orvel::library {

// The span is the high half as it is, so warnings at different spans never
// share a key; at one span, two messages would need equal 64-bit hashes.
Hash128 warning_key(const Diagnostic& warning) {
  return Hash128{utils::quick_hash(warning.message.view()) ^ warning.span, warning.span};
}

void DiagnosticSink::delay_all(const std::vector<Diagnostic>& errors) {
  delayed_.insert(delayed_.end(), errors.begin(), errors.end());
}

void DiagnosticSink::warn(const Diagnostic& warning) {
  if (keep_warning(warning)) warnings_.push_back(warning);
}

// Answers whether the warning is new and, if so, enters it under the position it is about to take.
// The caller must append it right away, since later lookups read warnings_ at that position.
bool DiagnosticSink::keep_warning(const Diagnostic& warning) {
  const std::string_view message = warning.message.view();
  const uint32_t tag =
      static_cast<uint32_t>((utils::quick_hash(message) ^ (warning.span * 0x9e3779b97f4a7c15ULL)) >> 32);
  // Growing before the table is more than half full leaves an empty slot for every probe to end
  // on. 64 slots hold 32 warnings; for the next, (32 + 1) * 2 = 66 exceeds 64 and the table grows
  // to 256. Sizes stay powers of two, as the mask needs.
  if ((seen_count_ + 1) * 2 > seen_.size()) {
    // The tag's low bits pick the slot, so growing needs no warning hashed again.
    std::vector<uint64_t> old = std::move(seen_);
    seen_.assign(old.empty() ? 64 : old.size() * 4, 0);
    const size_t mask = seen_.size() - 1;
    for (uint64_t s : old)
      if (s) {
        size_t i = static_cast<uint32_t>(s >> 32) & mask;
        while (seen_[i]) i = (i + 1) & mask;
        seen_[i] = s;
      }
  }
  const size_t mask = seen_.size() - 1;
  for (size_t i = tag & mask;; i = (i + 1) & mask) {
    const uint64_t s = seen_[i];
    if (s == 0) {
      // The position is stored plus one, so a used slot differs from zero even when the tag is
      // zero.
      seen_[i] = static_cast<uint64_t>(tag) << 32 | (warnings_.size() + 1);
      ++seen_count_;
      return true;
    }
    if (static_cast<uint32_t>(s >> 32) != tag) continue;
    const Diagnostic& kept = warnings_[static_cast<uint32_t>(s) - 1];
    // Equal tags may be chance, so span and text decide. Hints take no part: of two warnings that
    // differ only there, the first stays.
    if (kept.span == warning.span && kept.message.view() == message) return false;
  }
}

void DiagnosticSink::trace_value(Value value, std::optional<Styles> styles) {
  if (values_.size() < kMaxTracedValues)
    values_.push_back(TracedValue{std::move(value), std::move(styles)});
}

void DiagnosticSink::extend(SinkLists lists) {
  records_.insert(records_.end(), std::make_move_iterator(lists.records.begin()),
                  std::make_move_iterator(lists.records.end()));
  delayed_.insert(delayed_.end(), std::make_move_iterator(lists.delayed.begin()),
                  std::make_move_iterator(lists.delayed.end()));
  // Warnings go through warn instead of being spliced in, so those already kept here are not added
  // twice.
  for (const Diagnostic& w : lists.warnings) warn(w);
  for (TracedValue& v : lists.values) {
    if (values_.size() >= kMaxTracedValues) break;
    values_.push_back(std::move(v));
  }
}

SinkLists DiagnosticSink::take() {
  SinkLists out{std::move(records_), std::move(delayed_), std::move(warnings_),
                std::move(values_)};
  records_.clear();
  delayed_.clear();
  warnings_.clear();
  values_.clear();
  // The slots refer to positions in the list just handed out, so they must go with it.
  seen_.clear();
  seen_count_ = 0;
  return out;
}

void sink_warn(DiagnosticSink& sink, const Diagnostic& warning) { sink.warn(warning); }

void sink_extend(DiagnosticSink& sink, SinkLists lists) { sink.extend(std::move(lists)); }

void apply_sink_write(DiagnosticSink& sink, const SinkWrite& w) {
  std::visit(
      [&](const auto& op) {
        using Op = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<Op, SinkWrite::PushRecord>)
          sink.push_record(op.record);
        else if constexpr (std::is_same_v<Op, SinkWrite::Delay>)
          sink.delay(op.error);
        else if constexpr (std::is_same_v<Op, SinkWrite::DelayAll>)
          sink.delay_all(op.errors);
        else if constexpr (std::is_same_v<Op, SinkWrite::Warn>)
          sink.warn(op.warning);
        else if constexpr (std::is_same_v<Op, SinkWrite::Trace>)
          sink.trace_value(op.value.value, op.value.styles);
        else
          sink.extend(op.lists);
      },
      w.write);
}

void sink_warn_tracked(EngineContext& engine, Diagnostic warning) {
  warning.severity = Severity::Warning;
  if (engine.sink) engine.sink->write(SinkWrite{SinkWrite::Warn{std::move(warning)}});
}

void sink_push_record_tracked(EngineContext& engine, RecordRef record) {
  if (engine.sink) engine.sink->write(SinkWrite{SinkWrite::PushRecord{std::move(record)}});
}

void sink_delay_tracked(EngineContext& engine, Diagnostic error) {
  if (engine.sink) engine.sink->write(SinkWrite{SinkWrite::Delay{std::move(error)}});
}

void sink_trace_value_tracked(EngineContext& engine, Value value, std::optional<Styles> styles) {
  if (engine.sink)
    engine.sink->write(SinkWrite{SinkWrite::Trace{TracedValue{std::move(value), std::move(styles)}}});
}

}  // namespace orvel::library
