// The convergence records of counter reads and of first-match queries.
//
// Contract: the three counter records share one payload (key, location,
// span) and recompute their value against each introspector of the
// history in a fresh engine context whose sink is discarded, never pushing
// a record of their own. A record whose value in the last run and in the
// final layout differ explains itself with "value of ... did not converge"
// and the six observed values.
#pragma once

#include "orvel-library/introspection/counter.h"
#include "orvel-library/introspection/recorded_introspection.h"

namespace orvel::library {

class CounterRecord : public RecordedIntrospection {
 public:
  enum class Question : uint8_t { At, Final, Both };
  CounterRecord(CounterKey key, Location location, SpanBits span)
      : key_(std::move(key)), location_(location), span_(span) {}

  std::string debug() const override;
  std::optional<Diagnostic> diagnose(const DiagnoseInputs& inputs,
                                     const IntrospectionHistory& history) const override;
  bool eq_same_type(const RecordedIntrospection& other) const override;
  void hash_fields(DynHasher& h) const override;

  const CounterKey& key() const { return key_; }
  Location location() const { return location_; }
  SpanBits span() const { return span_; }

 protected:
  virtual Question question() const = 0;

 private:
  CounterKey key_;
  Location location_;
  SpanBits span_;
};

class CounterAtIntrospection final : public CounterRecord {
 public:
  static constexpr Hash128 kTypeId = {0x636f756e74657261ULL, 0x0000000000000001ULL};
  using CounterRecord::CounterRecord;
  Hash128 type_id() const override { return kTypeId; }

 protected:
  Question question() const override { return Question::At; }
};

class CounterFinalIntrospection final : public CounterRecord {
 public:
  static constexpr Hash128 kTypeId = {0x636f756e74657266ULL, 0x0000000000000001ULL};
  using CounterRecord::CounterRecord;
  Hash128 type_id() const override { return kTypeId; }

 protected:
  Question question() const override { return Question::Final; }
};

class CounterBothIntrospection final : public CounterRecord {
 public:
  static constexpr Hash128 kTypeId = {0x636f756e74657262ULL, 0x0000000000000001ULL};
  using CounterRecord::CounterRecord;
  Hash128 type_id() const override { return kTypeId; }

 protected:
  Question question() const override { return Question::Both; }
};

class QueryFirstIntrospection final : public RecordedIntrospection {
 public:
  static constexpr Hash128 kTypeId = {0x7175657279666972ULL, 0x0000000000000001ULL};
  QueryFirstIntrospection(Selector selector, SpanBits span)
      : selector_(std::move(selector)), span_(span) {}

  std::string debug() const override;
  Hash128 type_id() const override { return kTypeId; }
  std::optional<Diagnostic> diagnose(const DiagnoseInputs& inputs,
                                     const IntrospectionHistory& history) const override;
  bool eq_same_type(const RecordedIntrospection& other) const override;
  void hash_fields(DynHasher& h) const override;

  const Selector& selector() const { return selector_; }
  SpanBits span() const { return span_; }

 private:
  Selector selector_;
  SpanBits span_;
};

// The first element matching the selector in document order, through the
// engine's tracked introspector; a QueryFirstIntrospection is pushed after.
std::optional<Value> query_first_recorded(EngineContext& engine, const Selector& selector,
                                          SpanBits span);

// The current and final top-level numbers together, for `both` displays.
SourceResult<CounterState> counter_both_state(const CounterKey& key, EngineContext& engine,
                                              Location location);

}  // namespace orvel::library
