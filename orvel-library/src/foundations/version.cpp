/*
 * Provides the script-side constructor of the version type and its `at` method. Constructor
 * arguments are each parsed into a list of components, and the call joins these lists in argument
 * order into one version. The two functions at the end expose the constructor record and the scope
 * holding `at`.
 */
#include "orvel-library/foundations/version.h"

#include <string>
#include <vector>

#include "orvel-library/foundations/intake.h"

namespace orvel::library {

namespace {

// Serves both as the declared input of the parameter and as the expected kinds in the mismatch
// error, which keeps the two in agreement.
CastInfo components_input() {
  return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Array);
}

// An integer is one component; an array gives its items, flattened one
// level only, so an array inside fails as a non-integer.
HintedResult<std::vector<uint32_t>> parse_components(Value v, SpanBits) {
  std::vector<uint32_t> out;
  if (v.is(ValueKind::Int)) {
    LW_TRY(uint32_t c, cast_value_to_u32(v));
    out.push_back(c);
    return out;
  }
  if (!v.is(ValueKind::Array)) return support::err(cast_mismatch_error(components_input(), v));
  // The first item that fails the cast ends the parse with its error. An empty array gives an
  // empty list, which adds no components.
  for (const Value& item : v.as_array()) {
    LW_TRY(uint32_t c, cast_value_to_u32(item));
    out.push_back(c);
  }
  return out;
}

struct VersionConstruct {
  static constexpr NativeInfo info{
      .name = "version",
      .title = "Construct",
      .docs = "Creates a new version.\n\nIt can have any number of components (even zero).",
      .qualified_name = "Version::construct",
  };
  static auto params() {
    return std::tuple{
        ConvertedVariadic<std::vector<uint32_t>, parse_components, components_input>{
            "components", "The components of the version (array arguments are flattened)"}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Version); }
  static SourceResult<Value> call(Call&, std::vector<std::vector<uint32_t>> parts) {
    EcoVec<uint32_t> components;
    // Arguments 1 and (2, 3) arrive as the lists {1} and {2, 3} and become 1, 2, 3. No arguments
    // at all give a version with no components.
    for (const auto& part : parts)
      for (uint32_t c : part) components.push_back(c);
    return Value::version(std::move(components));
  }
};

// Reading past the end gives 0, but reaching back before the first component is an error. For
// 1.2.3, index 0 gives 1, 5 gives 0, -1 gives 3 (-1 + 3 = 2), and -4 fails because -4 + 3 is below
// zero.
struct VersionAt {
  static constexpr NativeInfo info{
      .name = "at",
      .title = "At",
      .docs = "Retrieves a component of a version.\n\nThe returned integer is always "
              "non-negative. Returns `0` if the version isn't specified to the necessary length.",
      .qualified_name = "Version::at",
  };
  static auto params() {
    return std::tuple{Self<ValueOf<ValueKind::Version>>(),
                      Positional<int64_t>{"index",
                                          "The index at which to retrieve the component. If "
                                          "negative, indexes\nfrom the back of the explicitly "
                                          "given components."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call& call, ValueOf<ValueKind::Version> self, int64_t index) {
    const EcoVec<uint32_t>& c = self.v.as_version();
    auto len = static_cast<int64_t>(c.size());
    if (index >= 0) return Value::integer(index < len ? c[static_cast<size_t>(index)] : 0);
    // len is far below 2^63, so index + len cannot overflow.
    if (index + len < 0)
      return support::err(error_at(call.span, "component index out of bounds (index: " +
                                                  std::to_string(index) +
                                                  ", len: " + std::to_string(c.size()) + ")"));
    // Here index is negative and index + len is at least 0, so the sum lies between 0 and len - 1
    // and the cast to size_t is sound.
    return Value::integer(c[static_cast<size_t>(index + len)]);
  }
};

}  // namespace

const FunctionRecord* version_type_constructor() { return &native_record<VersionConstruct>(); }

const Scope* version_type_scope() {
  // Built on the first call and shared afterwards. The scope is never deleted here, so the
  // returned pointer stays usable until the program ends.
  static const Scope* scope = [] {
    auto* s = new Scope();
    define_native(*s, "at", native_record<VersionAt>());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
