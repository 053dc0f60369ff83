/*
 * Defines the language's float type: its constructor, its constants and its methods. Each native
 * function is a struct with a description, a parameter tuple and a call that receives arguments
 * already converted to C++ types. float_type_scope registers the methods and constants,
 * float_type_constructor exposes the conversion, and positive_float_from_value is a stricter cast
 * for callers that need a number above zero.
 */
#include "orvel-library/foundations/float.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/float_text.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

namespace {

using BytesValue = ValueOf<ValueKind::Bytes>;

// One fixed bit pattern serves both the nan constant and the result of signum, whatever sign or
// payload an incoming NaN carried.
const double kNan = std::bit_cast<double>(uint64_t{0x7FF8000000000000});

// Used both to describe the constructor's parameter and to word the mismatch error, so the two
// agree.
CastInfo float_value_input() {
  return CastInfo::of(ValueKind::Float) + CastInfo::of(ValueKind::Bool) +
         CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Decimal) +
         CastInfo::of(ValueKind::Ratio) + CastInfo::of(ValueKind::Str);
}

HintedResult<double> convert_to_float(Value v, SpanBits) {
  switch (v.kind()) {
    case ValueKind::Bool:
      return v.as_bool() ? 1.0 : 0.0;
    case ValueKind::Int:
      return static_cast<double>(v.as_int());
    case ValueKind::Float:
      return v.as_float();
    case ValueKind::Ratio:
      // A ratio is stored as a plain factor, so 50% gives 0.5 with no division here.
      return v.as_ratio().v;
    case ValueKind::Decimal:
      return decimal_to_float(v.as_decimal());
    case ValueKind::Str:
    case ValueKind::Symbol: {
      // A symbol is parsed by its text just like a string. v is moved away here, so the error
      // below quotes text and not v.
      LW_TRY(Str text, cast_value_to_str(std::move(v)));
      if (auto x = parse_float_text(text.view())) return *x;
      return support::err(error_from_message("invalid float: " + text.str()));
    }
    default:
      return support::err(cast_mismatch_error(float_value_input(), v));
  }
}

struct FloatConstruct {
  static constexpr NativeInfo info{
      .name = "float",
      .title = "Construct",
      .docs = "Converts a value to a float.\n\n- Booleans are converted to `0.0` or `1.0`.\n- "
              "Integers and decimals are converted to the closest 64-bit float. For integers "
              "with absolute value above 2^53, precision may be lost.\n- Ratios are divided by "
              "100%.\n- Strings are parsed in base 10 to the closest 64-bit float. Exponential "
              "notation is supported.",
      .qualified_name = "f64::construct",
  };
  static auto params() {
    // The conversion function is a template argument of the parameter, so it has already run when
    // call gets its double. Failed conversions never reach call.
    return std::tuple{ConvertedPositional<double, convert_to_float, float_value_input>{
        "value", "The value that should be converted to a float."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Float); }
  static SourceResult<Value> call(Call&, double value) { return Value::float_(value); }
};

CastInfo float_info() { return CastInfo::of(ValueKind::Float); }
CastInfo bool_info() { return CastInfo::of(ValueKind::Bool); }

struct IsNan {
  static constexpr NativeInfo info{
      .name = "is-nan",
      .title = "Is Nan",
      .docs = "Checks if a float is not a number.",
      .qualified_name = "f64::is_nan",
  };
  static auto params() { return std::tuple{Self<double>()}; }
  static CastInfo returns() { return bool_info(); }
  static SourceResult<Value> call(Call&, double self) { return Value::boolean(std::isnan(self)); }
};

struct IsInfinite {
  static constexpr NativeInfo info{
      .name = "is-infinite",
      .title = "Is Infinite",
      .docs = "Checks if a float is infinite.",
      .qualified_name = "f64::is_infinite",
  };
  static auto params() { return std::tuple{Self<double>()}; }
  static CastInfo returns() { return bool_info(); }
  static SourceResult<Value> call(Call&, double self) { return Value::boolean(std::isinf(self)); }
};

struct Signum {
  static constexpr NativeInfo info{
      .name = "signum",
      .title = "Signum",
      .docs = "Calculates the sign of a floating point number.\n\n- If the number is positive "
              "(including `+0.0`), returns `1.0`.\n- If the number is negative (including "
              "`-0.0`), returns `-1.0`.\n- If the number is NaN, returns `float.nan`.",
      .qualified_name = "f64::signum",
  };
  static auto params() { return std::tuple{Self<double>()}; }
  static CastInfo returns() { return float_info(); }
  static SourceResult<Value> call(Call&, double self) {
    // NaN must be caught first, because signbit also answers for NaN and would give 1.0 or -1.0.
    // signbit is used below instead of a comparison with zero so that -0.0 gives -1.0.
    if (std::isnan(self)) return Value::float_(kNan);
    return Value::float_(std::signbit(self) ? -1.0 : 1.0);
  }
};

NamedOr<Endian> endian_param() {
  return NamedOr<Endian>{"endian", "The endianness of the conversion.",
                         [] { return Value::str("little"); }};
}

// The pattern's bytes in the given order.
template <size_t N, class U>
std::array<uint8_t, N> ordered_bytes(U bits, Endian endian) {
  // N must be the size of U for the whole pattern to be written. For the 32-bit pattern
  // 0x11223344, i = 0 extracts 0x44, which goes to out[0] in little endian and to out[3] in big
  // endian.
  std::array<uint8_t, N> out;
  for (size_t i = 0; i < N; ++i) {
    uint8_t byte = static_cast<uint8_t>(bits >> (8 * i));
    out[endian == Endian::Little ? i : N - 1 - i] = byte;
  }
  return out;
}

// The inverse of ordered_bytes. The length is not checked here, so b must hold at least sizeof(U)
// bytes; from-bytes picks U by the exact length.
template <class U>
U pattern_of(std::span<const uint8_t> b, Endian endian) {
  U bits = 0;
  // Each byte is widened to U before the shift. Otherwise it would be promoted to int, and the
  // shifts of up to 56 bits needed for a 64-bit pattern would be undefined.
  for (size_t i = 0; i < sizeof(U); ++i)
    bits |= static_cast<U>(endian == Endian::Little ? b[i] : b[sizeof(U) - 1 - i]) << (8 * i);
  return bits;
}

struct FromBytes {
  static constexpr NativeInfo info{
      .name = "from-bytes",
      .title = "From Bytes",
      .docs = "Interprets bytes as a float.",
      .qualified_name = "f64::from_bytes",
  };
  static auto params() {
    return std::tuple{Positional<BytesValue>{"bytes", "The bytes that should be converted to a "
                                                      "float. Must have a length of either 4 or "
                                                      "8."},
                      endian_param()};
  }
  static CastInfo returns() { return float_info(); }
  static SourceResult<Value> call(Call& call, BytesValue bytes, Endian endian) {
    std::span<const uint8_t> b = bytes_view(bytes.v);
    if (b.size() == 8) return Value::float_(std::bit_cast<double>(pattern_of<uint64_t>(b, endian)));
    // Four bytes are read as a binary32 number and widened, which is exact. Any other length, zero
    // included, is an error.
    if (b.size() == 4)
      return Value::float_(static_cast<double>(std::bit_cast<float>(pattern_of<uint32_t>(b, endian))));
    return support::err(error_at(call.span, "bytes must have a length of 4 or 8"));
  }
};

struct ToBytes {
  static constexpr NativeInfo info{
      .name = "to-bytes",
      .title = "To Bytes",
      .docs = "Converts a float to bytes.",
      .qualified_name = "f64::to_bytes",
  };
  static auto params() {
    return std::tuple{Self<double>(), endian_param(),
                      NamedOr<uint32_t>{"size", "The size of the resulting bytes. This must be "
                                                "either 4 or 8. The call will return the "
                                                "representation of this float in either the "
                                                "binary32 or binary64 format.",
                                        [] { return Value::integer(8); }}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Bytes); }
  static SourceResult<Value> call(Call& call, double self, Endian endian, uint32_t size) {
    // The bits are reinterpreted, not converted, so from-bytes with the same endianness gets the
    // same float back. 1.0 has the pattern 0x3FF0000000000000, so its little-endian bytes end in
    // F0 3F.
    if (size == 8) return bytes_array8(ordered_bytes<8>(std::bit_cast<uint64_t>(self), endian));
    // Narrowing to binary32 rounds, so a value such as 0.1 does not survive a round trip through
    // four bytes, while 0.5 does.
    if (size == 4)
      return bytes_array4(
          ordered_bytes<4>(std::bit_cast<uint32_t>(static_cast<float>(self)), endian));
    return support::err(error_at(call.span, "size must be either 4 or 8"));
  }
};

Binding constant(Value v) {
  Binding b;
  b.value = std::move(v);
  return b;
}

}  // namespace

const FunctionRecord* float_type_constructor() { return &native_record<FloatConstruct>(); }

const Scope* float_type_scope() {
  // Built on the first call; C++ guarantees that a local static is initialized once even if
  // several threads arrive together. The scope is never deleted, so the returned pointer stays
  // valid until the process ends.
  static const Scope* scope = [] {
    auto* s = new Scope();
    s->bindings.insert(Str("inf"), constant(Value::float_(std::numeric_limits<double>::infinity())));
    s->bindings.insert(Str("nan"), constant(Value::float_(kNan)));
    define_native(*s, "is-nan", native_record<IsNan>());
    define_native(*s, "is-infinite", native_record<IsInfinite>());
    define_native(*s, "signum", native_record<Signum>());
    define_native(*s, "from-bytes", native_record<FromBytes>());
    define_native(*s, "to-bytes", native_record<ToBytes>());
    return s;
  }();
  return scope;
}

// Takes only integers and floats; strings, booleans and ratios are refused, unlike in the
// constructor. 3 gives 3.0, both zeros and negative numbers give the error, and positive infinity
// passes.
HintedResult<double> positive_float_from_value(Value v) {
  double x = 0;
  if (v.is(ValueKind::Int)) {
    x = static_cast<double>(v.as_int());
  } else if (v.is(ValueKind::Float)) {
    x = v.as_float();
  } else {
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Float), v));
  }
  // NaN is not above zero either.
  if (!(x > 0)) return support::err(hinted(Str("number must be positive")));
  return x;
}

}  // namespace orvel::library
