// The convergence record of a selector query run during layout, and the
// query that leaves it behind.
//
// Contract: `query_recorded` asks the engine's tracked introspector (so the
// compile loop sees the question) and pushes one record holding the
// selector and the call's span into the engine's sink. Explaining a record
// asks its query again of each of the six introspectors in a tracking
// scope of its own that records nowhere, so it never changes the call
// records of a compile.
#pragma once

#include "orvel-library/introspection/introspector.h"
#include "orvel-library/introspection/recorded_introspection.h"
#include "orvel-library/introspection/selector.h"

namespace orvel::library {

struct EngineContext;

class QueryIntrospection final : public RecordedIntrospection {
 public:
  static constexpr Hash128 kTypeId = {0x7175657279726563ULL, 0x0000000000000001ULL};
  QueryIntrospection(Selector selector, SpanBits span)
      : selector_(std::move(selector)), span_(span) {}

  // "QueryIntrospection".
  std::string debug() const override;
  Hash128 type_id() const override { return kTypeId; }
  // A warning only when the answers of the last two documents differ.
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

// The elements matching `selector` in document order, asked of the engine's
// introspector, leaving a QueryIntrospection at `span`.
ContentMatches query_recorded(EngineContext& engine, const Selector& selector, SpanBits span);

}  // namespace orvel::library
