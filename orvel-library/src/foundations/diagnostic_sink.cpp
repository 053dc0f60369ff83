#include "orvel-library/foundations/diagnostic_sink.h"

#include "orvel-library/foundations/func.h"

namespace orvel::library {

Hash128 warning_key(const Diagnostic& warning) {
  Hasher h;
  h.write_u64(warning.span);
  h.write_str(warning.message.view());
  return h.finish();
}

void DiagnosticSink::delay_all(const std::vector<Diagnostic>& errors) {
  delayed_.insert(delayed_.end(), errors.begin(), errors.end());
}

void DiagnosticSink::warn(const Diagnostic& warning) {
  if (seen_.try_emplace(warning_key(warning), Kept{}).second) warnings_.push_back(warning);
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
  seen_.clear();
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
