// Spot colorants as values: the dynamic value `spot` (type "spot colorant")
// with its constructor `color.spot` and its one method `tint`, which makes
// a spot colour of the colorant.
//
// Contract: a colorant is immutable and shared by reference count; two
// colorants are the same colorant by value (name and fallback), never by
// allocation, so `tint` may hand out a fresh copy.
#pragma once

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

class SpotColorantValue final : public DynamicValue {
 public:
  static constexpr Hash128 kTypeId = {0x76697375616c697aULL, 0x0000000000000001ULL};
  explicit SpotColorantValue(Rc<SpotColorant> c) : colorant(std::move(c)) {}
  const Rc<SpotColorant> colorant;

  std::string debug() const override;
  std::string repr() const override;
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const DynamicValue& other) const override;
  const TypeRecord& type() const override;
  void hash(DynHasher& h) const override;
};

Value spot_colorant_into_value(Rc<SpotColorant> colorant);
// The colorant of a spot colorant value, else "expected spot colorant,
// found ...".
HintedResult<Rc<SpotColorant>> value_to_spot_colorant(Value v);

// The type "spot": constructor `color.spot`, scope {tint}.
const TypeRecord& spot_colorant_type_record();
const FunctionRecord& spot_colorant_constructor();
const FunctionRecord& spot_colorant_tint_record();

template <>
struct Cast<Rc<SpotColorant>> {
  static bool accepts(const Value& v) { return dyn_cast<SpotColorantValue>(v) != nullptr; }
  static HintedResult<Rc<SpotColorant>> cast(Value v);
  static CastInfo describe() { return CastInfo::type(Type{&spot_colorant_type_record()}); }
};

}  // namespace orvel::library
