/*
 * Defines the floor, ceil, round, abs and norm math functions from one template. Each names struct
 * supplies the texts and the two delimiter characters, and Delimited turns them into a native
 * function that wraps its body through math::wrap_in_delimiters. The accessors at the end fetch
 * the record of each instantiation.
 */
#include "orvel-library/math/delimiters.h"

#include "orvel-library/foundations/native.h"
#include "orvel-library/math/lr.h"

namespace orvel::library {

namespace {

// Names must provide kName, kTitle, kDocs, kBodyDocs, kLeft and kRight. Since each struct yields a
// distinct Delimited type, native_record can keep the functions apart.
template <class Names>
struct Delimited {
  static constexpr NativeInfo info{
      .name = Names::kName,
      .title = Names::kTitle,
      .docs = Names::kDocs,
      .qualified_name = Names::kName,
  };
  static auto params() {
    // The order here mirrors the parameters of call after the Call argument: size, then body.
    // Change both together.
    return std::tuple{
        Named<Rel>{"size",
                   "The size of the brackets, relative to the height of the wrapped content.\n\n"
                   "Defaults to the current size of the left/right element."},
        Positional<ContentValue>{"body", Names::kBodyDocs}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call&, std::optional<Rel> size, ContentValue body) {
    // An omitted size is passed on as an empty optional, so choosing the default is left to
    // wrap_in_delimiters.
    return math::wrap_in_delimiters(std::move(body.v), Names::kLeft, Names::kRight, size);
  }
};

struct FloorNames {
  static constexpr std::string_view kName = "floor", kTitle = "Floor",
                                    kDocs = "Floors an expression.",
                                    kBodyDocs = "The expression to floor.";
  static constexpr char32_t kLeft = U'\u230A', kRight = U'\u230B';
};
struct CeilNames {
  static constexpr std::string_view kName = "ceil", kTitle = "Ceil", kDocs = "Ceils an expression.",
                                    kBodyDocs = "The expression to ceil.";
  static constexpr char32_t kLeft = U'\u2308', kRight = U'\u2309';
};
struct RoundNames {
  static constexpr std::string_view kName = "round", kTitle = "Round",
                                    kDocs = "Rounds an expression.",
                                    kBodyDocs = "The expression to round.";
  // Rounding mixes the two other pairs: the left floor bracket with the right ceiling bracket.
  static constexpr char32_t kLeft = U'\u230A', kRight = U'\u2309';
};
struct AbsNames {
  static constexpr std::string_view kName = "abs", kTitle = "Abs",
                                    kDocs = "Takes the absolute value of an expression.",
                                    kBodyDocs = "The expression to take the absolute value of.";
  static constexpr char32_t kLeft = U'|', kRight = U'|';
};
struct NormNames {
  static constexpr std::string_view kName = "norm", kTitle = "Norm",
                                    kDocs = "Takes the norm of an expression.",
                                    kBodyDocs = "The expression to take the norm of.";
  // One double-bar character per side, not two single bars as abs would use.
  static constexpr char32_t kLeft = U'\u2016', kRight = U'\u2016';
};

}  // namespace

const FunctionRecord& math_floor() { return native_record<Delimited<FloorNames>>(); }
const FunctionRecord& math_ceil() { return native_record<Delimited<CeilNames>>(); }
const FunctionRecord& math_round() { return native_record<Delimited<RoundNames>>(); }
const FunctionRecord& math_abs() { return native_record<Delimited<AbsNames>>(); }
const FunctionRecord& math_norm() { return native_record<Delimited<NormNames>>(); }

}  // namespace orvel::library
