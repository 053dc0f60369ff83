// The convergence record of a selector resolved to one element.
#pragma once

#include "orvel-library/introspection/recorded_introspection.h"
#include "orvel-library/introspection/selector.h"

namespace orvel::library {

// The warning of a unique lookup that moved: "query for a unique {what} did
// not stabilize", with the six numbers of elements found (0 or 1) as its
// hint when the last two differ. `what` reads "element labelled `<x>`" or
// the like.
Diagnostic explain_query_introspection(SpanBits span, std::string_view what,
                                       const std::array<uint64_t, kHistoryRuns>& found);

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
