// The calculation module's functions called with arbitrary argument lists:
// byte 0 picks the function, then each argument is a header byte (named or
// not, and the kind) followed by its payload. Any outcome is fine as long
// as nothing crashes or overflows and no angle comes back holding NaN.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "orvel-library/foundations/calc.h"
#include "orvel-library/foundations/decimal_math.h"

using namespace orvel::library;

namespace {

// The pick wraps around the 41 entries, so 41 means calc_abs again and 42 calc_pow. Stored inputs
// choose by position: inserting or reordering entries changes which function they call.
const FunctionRecord& calc_function(uint8_t pick) {
  using Record = const FunctionRecord& (*)();
  static constexpr Record kAll[] = {
      calc_abs,   calc_pow,   calc_exp,        calc_sqrt,       calc_root,  calc_sin,   calc_cos,
      calc_tan,   calc_asin,  calc_acos,       calc_atan,       calc_atan2, calc_sinh,  calc_cosh,
      calc_tanh,  calc_asinh, calc_acosh,      calc_atanh,      calc_log,   calc_ln,    calc_erf,
      calc_fact,  calc_perm,  calc_binom,      calc_gcd,        calc_lcm,   calc_floor, calc_ceil,
      calc_trunc, calc_fract, calc_round,      calc_clamp,      calc_min,   calc_max,   calc_even,
      calc_odd,   calc_rem,   calc_div_euclid, calc_rem_euclid, calc_quo,   calc_norm,
  };
  return kAll[pick % std::size(kAll)]();
}

// A cursor over the input, which it does not own. Reading past the end gives zero bytes instead of
// failing, so a payload cut short still makes a value.
struct Reader {
  const uint8_t* data;
  size_t size;
  bool empty() const { return size == 0; }
  uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  // The first byte becomes the highest one. With only the byte 1 left, the result is 1 shifted up
  // by 56 bits, not 1.
  uint64_t bits64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | byte();
    return v;
  }
};

// Integers and floats near the edges come up often; the rest are raw bits.
Value integer(Reader& in) {
  static constexpr int64_t kEdges[] = {
      0, 1, -1, 2, -2, 3, 5, 10, 20, 21, 31, 62, 63, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};
  uint8_t pick = in.byte();
  // With 17 edges, picks 0 to 33 choose one and use up no further bytes; 20, for example, gives
  // entry 3, the value 2. From 34 on, eight more bytes are read.
  if (pick < 2 * std::size(kEdges)) return Value::integer(kEdges[pick % std::size(kEdges)]);
  return Value::integer(static_cast<int64_t>(in.bits64()));
}

double float_bits(Reader& in) {
  static constexpr double kEdges[] = {0.0,
                                      -0.0,
                                      1.0,
                                      -1.0,
                                      0.5,
                                      2.0,
                                      2.718281828459045,
                                      10.0,
                                      NAN,
                                      INFINITY,
                                      -INFINITY,
                                      5e-324,
                                      1e300,
                                      -1e300,
                                      9223372036854775808.0,
                                      -9223372036854775808.0};
  uint8_t pick = in.byte();
  if (pick < 2 * std::size(kEdges)) return kEdges[pick % std::size(kEdges)];
  uint64_t bits = in.bits64();
  double x;
  // Copying the bytes keeps the bit pattern, where a cast would convert the number. Any pattern
  // can come out, NaN included.
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

Value decimal(Reader& in) {
  uint8_t head = in.byte();
  unsigned __int128 magnitude = in.bits64();
  // Joins 64 high bits with the low 32 of a second read, which keeps the magnitude below 2^96. The
  // second read still uses up eight bytes, of which the first four are dropped.
  magnitude = magnitude << 32 | (in.bits64() & 0xFFFFFFFF);
  return Value::decimal(Decimal::from_parts(head & 1, (head >> 1) % 29, magnitude));
}

// Measures never hold NaN in the value model, so none is made here.
double measure(Reader& in) {
  double x = float_bits(in);
  return std::isnan(x) ? 0.0 : x;
}

// Only the low three bits of the header count here, so integers and floats each get two of the
// eight kinds.
Value argument(uint8_t kind, Reader& in) {
  switch (kind % 8) {
    case 0:
    case 1:
      return integer(in);
    case 2:
    case 3:
      return Value::float_(float_bits(in));
    case 4:
      return decimal(in);
    case 5:
      return Value::angle({measure(in)});
    case 6:
      return Value::str("x");
    default:
      return Value::length({measure(in), 0});
  }
}

constexpr const char* kNames[] = {"digits", "base", "p", "value", "x"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  const FunctionRecord& f = calc_function(in.byte());
  Args args(7, {});
  // The loop checks for input only before a header, so the last argument's payload may be partly
  // or wholly zeros.
  for (int i = 0; i < 12 && !in.empty(); ++i) {
    uint8_t head = in.byte();
    Value v = argument(head, in);
    SpanBits span = 10 + static_cast<SpanBits>(i);
    if (head & 0x80) {
      // The name comes from the bits above the kind, with the named flag among them: header 0x80
      // gives 16 % 5 = 1, "base", and 0xA0 gives 20 % 5 = 0, "digits".
      args.push_named(Str(kNames[(head >> 3) % std::size(kNames)]), std::move(v), span);
    } else {
      args.push_positional(std::move(v), span);
    }
  }
  EngineContext engine;
  CallContext context;
  auto r = call_func(Value::func_native(&f), engine, context, std::move(args));
  if (r && r->is(ValueKind::Angle) && std::isnan(r->as_angle().rad)) std::abort();
  // A failed call has to carry at least one error. Aborting is how the fuzzer learns of a broken
  // rule, since the return value is 0 for every outcome.
  if (!r && r.error().empty()) std::abort();
  return 0;
}
