// The convergence record of one element inside measured content: the
// element took the location of the closest element with its key in the
// real document, searched from the measurement's base.
#pragma once

#include <string>

#include "orvel-library/introspection/recorded_introspection.h"

namespace orvel::library {

class MeasureIntrospection final : public RecordedIntrospection {
 public:
  static constexpr Hash128 kTypeId = {0x6d65617375726531ULL, 0x6d656173696e7472ULL};

  MeasureIntrospection() = default;
  MeasureIntrospection(Hash128 key, Hash128 base, SpanBits measure_span, SpanBits elem_span)
      : key(key), base(base), measure_span(measure_span), elem_span(elem_span) {}

  std::string debug() const override { return debug_text(false); }
  // The key in hexadecimal when `hex`, else in decimal.
  std::string debug_text(bool hex) const;
  Hash128 type_id() const override { return kTypeId; }
  std::optional<Diagnostic> diagnose(const DiagnoseInputs& inputs,
                                     const IntrospectionHistory& history) const override;
  bool eq_same_type(const RecordedIntrospection& other) const override;
  void hash_fields(DynHasher& h) const override;

  Hash128 key;
  Hash128 base;  // the location the search starts from
  SpanBits measure_span = kDetachedSpan;
  SpanBits elem_span = kDetachedSpan;
};

}  // namespace orvel::library
