// The convergence record of the question which document holds a location.
// Only output made of several documents answers it with anything; a paged
// document answers none for every location, so there the record is always
// stable.
#pragma once

#include "orvel-library/introspection/recorded_introspection.h"

namespace orvel::layout {

class DocumentIntrospection final : public library::LocatedRecord {
 public:
  static constexpr utils::Hash128 kTypeId = {0x646f632d6f662d6cULL, 0x0000000000000001ULL};
  using LocatedRecord::LocatedRecord;

  utils::Hash128 type_id() const override { return kTypeId; }
  // Stable when attempt 5 and the final run name the same document; else
  // "document in which the <element> is located did not stabilize".
  std::optional<library::Diagnostic> diagnose(
      const library::DiagnoseInputs& inputs,
      const library::IntrospectionHistory& history) const override;

 protected:
  const char* name() const override { return "DocumentIntrospection"; }
};

}  // namespace orvel::layout
