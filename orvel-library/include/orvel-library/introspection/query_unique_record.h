// The convergence record of a selector resolved to one element.
#pragma once

#include "orvel-library/introspection/recorded_introspection.h"
#include "orvel-library/introspection/selector.h"

namespace orvel::library {

class QueryUniqueIntrospection final : public RecordedIntrospection {
 public:
  static constexpr Hash128 kTypeId = {0x7175657279756e71ULL, 0x0000000000000001ULL};
  QueryUniqueIntrospection(Selector selector, SpanBits span)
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

}  // namespace orvel::library
