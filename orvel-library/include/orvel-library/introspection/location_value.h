// The language's "location" value over a Location, its casts, and the
// methods of its type: `page`, `position` and `page-numbering`, which look
// the location up in the current introspector and leave a convergence
// record of the lookup (location_records.h).
#pragma once

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/introspection/introspector.h"

namespace orvel::library {

class LocationValue final : public DynamicValue {
 public:
  static constexpr Hash128 kTypeId = {0x6c6f636174696f6eULL, 0x0000000000000001ULL};
  explicit LocationValue(Location l) : location(l) {}
  Location location;

  std::string debug() const override { return debug_location(location); }
  std::string repr() const override { return "location(..)"; }
  Hash128 type_id() const override { return kTypeId; }
  bool eq_same_type(const DynamicValue& other) const override {
    return location == static_cast<const LocationValue&>(other).location;
  }
  const TypeRecord& type() const override;
  void hash(DynHasher& h) const override {
    h.write_hash(kTypeId);
    h.write_hash(location.hash);
  }
};

Value location_value(Location l);
// The type "location" with its scope of methods.
const TypeRecord& location_type_record();

template <>
struct Cast<Location> {
  static bool accepts(const Value& v) { return dyn_cast<LocationValue>(v) != nullptr; }
  static HintedResult<Location> cast(Value v) {
    if (const auto* l = dyn_cast<LocationValue>(v)) return l->location;
    return support::err(cast_mismatch_error(describe(), v));
  }
  static CastInfo describe() { return CastInfo::type(Type{&location_type_record()}); }
};

// The dictionary (page: int, x: length, y: length).
Value position_to_dict(const PagedPosition& p);
// The paged position a location method shows: page 1 at the origin when the
// introspector has none.
PagedPosition position_or_origin(const PositionAnswer& answer);
// What `page-numbering` answers for a numbering: none, the function, or the
// pattern's text.
Value numbering_to_value(const Numbering* numbering);

// The three lookups the methods make, each pushing its record: through the
// engine's tracked introspector, records into its tracked sink.
uint64_t location_page_recorded(EngineContext& engine, Location l, SpanBits span);
PagedPosition location_position_recorded(EngineContext& engine, Location l, SpanBits span);
const Numbering* push_introspection_record(EngineContext& engine, Location l, SpanBits span);

const FunctionRecord& location_page_record();
const FunctionRecord& location_position_record();
const FunctionRecord& location_page_numbering_record();

}  // namespace orvel::library
