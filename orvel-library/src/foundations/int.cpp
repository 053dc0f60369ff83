/*
 * Provides the integer type for the library's language: its constructor and a scope with constants
 * and methods. Each native function is a struct with an info record, a parameter list, a result
 * type and a call that receives the already converted arguments. The constructor works in two
 * steps: its value parameter turns numbers into an integer at once but keeps texts, which the call
 * parses when it knows the base. Bit and byte operations work on the unsigned 64-bit pattern where
 * signed arithmetic would get in the way. The two functions at the end hand the records and the
 * scope to the rest of the library.
 */
#include "orvel-library/foundations/int.h"

#include <cmath>
#include <cstdint>

#include "orvel-library/foundations/bytes.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/int_text.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/records.h"

namespace orvel::library {

namespace {

using BytesValue = ValueOf<ValueKind::Bytes>;

// The kinds shown as accepted input, used both as the parameter's description and in the error for
// a value of another kind.
CastInfo int_value_input() {
  return CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::Bool) +
         CastInfo::of(ValueKind::Float) + CastInfo::of(ValueKind::Decimal) +
         CastInfo::of(ValueKind::Str);
}

// The constructor's value: a number converted at once, or a text that the
// body parses once the base is known. A flag and a plain integer rather than
// an optional: GCC's -O2 flow analysis takes the optional's payload for
// uninitialized on the text path.
struct IntInput {
  // Decides which fields count: when true, number holds the result and text is unused; when false,
  // text still has to be parsed.
  bool has_number = false;
  int64_t number = 0;
  Str text;
  // Where the value was written, kept so that a later parse error can point at the text.
  SpanBits span = kDetachedSpan;
};

// Takes the value by copy so that a string can be moved out of it. Numbers are range-checked here,
// before the call sees them.
HintedResult<IntInput> convert_to_int(Value v, SpanBits span) {
  auto number_input = [span](int64_t n) {
    IntInput in;
    in.has_number = true;
    in.number = n;
    in.span = span;
    return in;
  };
  switch (v.kind()) {
    case ValueKind::Bool:
      return number_input(v.as_bool() ? 1 : 0);
    case ValueKind::Int:
      return number_input(v.as_int());
    case ValueKind::Float: {
      double x = v.as_float();
      // NaN becomes 0. This has to come before the range test, which NaN would fail, since a
      // comparison with it is false.
      if (std::isnan(x)) return number_input(0);
      // -2^63 itself is refused too.
      if (!(std::fabs(x) < 0x1p63)) return support::err(error_from_message("number too large"));
      // The cast drops the fraction, so 2.9 gives 2 and -2.9 gives -2. The test above keeps it
      // defined, because casting a double outside the integer's range is undefined behaviour.
      return number_input(static_cast<int64_t>(x));
    }
    case ValueKind::Decimal: {
      // An empty result means that the decimal has no 64-bit integer value, and it gets the same
      // message as a float that is too large.
      auto n = decimal_to_i64(v.as_decimal());
      if (!n) return support::err(error_from_message("number too large"));
      return number_input(*n);
    }
    case ValueKind::Str:
    case ValueKind::Symbol: {
      IntInput in;
      // A symbol is treated as its text. The value is moved from here and must not be read again;
      // a failed conversion returns its error at once.
      LW_TRY(in.text, cast_value_to_str(std::move(v)));
      in.span = span;
      return in;
    }
    default:
      // The value hasn't been moved on this path, so the error can still look at it.
      return support::err(cast_mismatch_error(int_value_input(), v));
  }
}

// The constructor function. Its value parameter runs convert_to_int first, so call receives an
// IntInput and not the raw value.
struct IntConstruct {
  static constexpr NativeInfo info{
      .name = "int",
      .title = "Construct",
      .docs = "Converts a value to an integer. Raises an error if there is an attempt to parse "
              "an invalid string or produce an integer that doesn't fit into a 64-bit signed "
              "integer.\n\n- Booleans are converted to `0` or `1`.\n- Floats and decimals are "
              "rounded to the next 64-bit integer towards zero.\n- Strings are parsed in base 10 "
              "unless another base is given.",
      .qualified_name = "i64::construct",
  };
  static auto params() {
    return std::tuple{
        ConvertedPositional<IntInput, convert_to_int, int_value_input>{
            "value", "The value that should be converted to an integer."},
        BaseParam{"base", "The base (radix) for parsing strings, between 2 and 36."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Int); }
  static SourceResult<Value> call(Call&, IntInput value, std::optional<Spanned<int64_t>> base) {
    if (value.has_number) {
      // Any explicit base is refused for a value that is already a number, even base 10, and the
      // error points at the base.
      if (base) return support::err(error_at(base->span, "base is only supported for strings"));
      return Value::integer(value.number);
    }
    // The base is kept signed until it has been checked, so a negative one is refused below and
    // doesn't wrap into a large unsigned number.
    int64_t b = base ? base->value : 10;
    // Ten digits and 26 letters make 36 the largest base. Reading base->span is valid here because
    // a missing base gives 10, which passes the test, so a failure means that one was given.
    if (b < 2 || b > 36) return support::err(error_at(base->span, "base must be between 2 and 36"));
    auto n = parse_int_text(value.text.view(), static_cast<uint32_t>(b));
    // The error builder learns the base and also whether the caller wrote it, as a default 10 and
    // an explicit 10 look the same in b.
    if (!n) return support::err(hinted_error_at(value.span, int_parse_error(n.error(), base.has_value(), b)));
    return Value::integer(*n);
  }
};

// Shared by the methods below that return an integer.
CastInfo int_info() { return CastInfo::of(ValueKind::Int); }

struct IntSignum {
  static constexpr NativeInfo info{
      .name = "signum",
      .title = "Signum",
      .docs = "Calculates the sign of an integer.\n\n- If the number is positive, returns `1`.\n- "
              "If the number is negative, returns `-1`.\n- If the number is zero, returns `0`.",
      .qualified_name = "i64::signum",
  };
  static auto params() { return std::tuple{Self<int64_t>()}; }
  static CastInfo returns() { return int_info(); }
  static SourceResult<Value> call(Call&, int64_t self) {
    // Compares instead of subtracting or negating, so the smallest integer needs no special case.
    return Value::integer(self > 0 ? 1 : self < 0 ? -1 : 0);
  }
};

struct BitNot {
  static constexpr NativeInfo info{
      .name = "bit-not",
      .title = "Bitwise NOT",
      .docs = "Calculates the bitwise NOT of an integer. For the purposes of this function, the "
              "operand is treated as a signed integer of 64 bits.",
      .qualified_name = "i64::bit_not",
  };
  static auto params() { return std::tuple{Self<int64_t>()}; }
  static CastInfo returns() { return int_info(); }
  // In two's complement this equals -self - 1, so 5 gives -6 and -1 gives 0. It can't overflow.
  static SourceResult<Value> call(Call&, int64_t self) { return Value::integer(~self); }
};

// bit-and, bit-or and bit-xor differ in their texts and their operator.
template <class Texts>
struct BitBinary {
  // Texts has to supply info, rhs_docs and apply; each set of texts makes a separate native
  // function from this template.
  static constexpr NativeInfo info = Texts::info;
  static auto params() {
    return std::tuple{Self<int64_t>(), Positional<int64_t>{"rhs", Texts::rhs_docs}};
  }
  static CastInfo returns() { return int_info(); }
  static SourceResult<Value> call(Call&, int64_t self, int64_t rhs) {
    return Value::integer(Texts::apply(self, rhs));
  }
};

// As an example of apply, 6 and 3 are 110 and 011 in binary and give 010, which is 2.
struct AndTexts {
  static constexpr NativeInfo info{
      .name = "bit-and",
      .title = "Bitwise AND",
      .docs = "Calculates the bitwise AND between two integers. For the purposes of this "
              "function, the operands are treated as signed integers of 64 bits.",
      .qualified_name = "i64::bit_and",
  };
  static constexpr std::string_view rhs_docs = "The right-hand operand of the bitwise AND.";
  static int64_t apply(int64_t a, int64_t b) { return a & b; }
};
// With the same operands, 110 and 011 give 111, which is 7.
struct OrTexts {
  static constexpr NativeInfo info{
      .name = "bit-or",
      .title = "Bitwise OR",
      .docs = "Calculates the bitwise OR between two integers. For the purposes of this "
              "function, the operands are treated as signed integers of 64 bits.",
      .qualified_name = "i64::bit_or",
  };
  static constexpr std::string_view rhs_docs = "The right-hand operand of the bitwise OR.";
  static int64_t apply(int64_t a, int64_t b) { return a | b; }
};
// With the same operands, 110 and 011 give 101, which is 5. Applying the same right operand twice
// restores the left one.
struct XorTexts {
  static constexpr NativeInfo info{
      .name = "bit-xor",
      .title = "Bitwise XOR",
      .docs = "Calculates the bitwise XOR between two integers. For the purposes of this "
              "function, the operands are treated as signed integers of 64 bits.",
      .qualified_name = "i64::bit_xor",
  };
  static constexpr std::string_view rhs_docs = "The right-hand operand of the bitwise XOR.";
  static int64_t apply(int64_t a, int64_t b) { return a ^ b; }
};

// Negative amounts can't reach the shift functions, because their parameter type is uint32_t.
constexpr std::string_view kShiftDocs = "The amount of bits to shift. Can't be negative.";

struct BitLshift {
  static constexpr NativeInfo info{
      .name = "bit-lshift",
      .title = "Bitwise Left Shift",
      .docs = "Shifts the operand's bits to the left by the specified amount. For the purposes "
              "of this function, the operand is treated as a signed integer of 64 bits. An "
              "error will occur if the result is too large to fit in a 64-bit integer.",
      .qualified_name = "i64::bit_lshift",
  };
  static auto params() {
    return std::tuple{Self<int64_t>(), Positional<uint32_t>{"shift", kShiftDocs}};
  }
  static CastInfo returns() { return int_info(); }
  static SourceResult<Value> call(Call& call, int64_t self, uint32_t shift) {
    // Must come before the shift, since shifting a 64-bit value by 64 or more is undefined in C++.
    // The error points at the whole call.
    if (shift >= 64) return support::err(error_at(call.span, "the result is too large"));
    // The shift is done on the unsigned pattern and the result read back as signed, so 3 shifted
    // by 4 gives 48 and -1 shifted by 4 gives -16.
    return Value::integer(static_cast<int64_t>(static_cast<uint64_t>(self) << shift));
  }
};

// Unlike the left shift, a large amount is no error here: there is a natural result once all the
// bits have moved out.
struct BitRshift {
  static constexpr NativeInfo info{
      .name = "bit-rshift",
      .title = "Bitwise Right Shift",
      .docs = "Shifts the operand's bits to the right by the specified amount. Performs an "
              "arithmetic shift by default (extends the sign bit to the left, such that "
              "negative numbers stay negative), but that can be changed by the `logical` "
              "parameter.",
      .qualified_name = "i64::bit_rshift",
  };
  static auto params() {
    return std::tuple{
        Self<int64_t>(), Positional<uint32_t>{"shift", kShiftDocs},
        NamedOr<bool>{"logical",
                      "Toggles whether a logical (unsigned) right shift should be performed "
                      "instead of arithmetic right shift. If this is `true`, negative operands "
                      "will not preserve their sign bit, and bits which appear to the left after "
                      "the shift will be `0`.",
                      [] { return Value::boolean(false); }}};
  }
  static CastInfo returns() { return int_info(); }
  static SourceResult<Value> call(Call&, int64_t self, uint32_t shift, bool logical) {
    // Limiting the amount to 63 keeps the shift defined and gives the result of any larger one: -8
    // shifted by 100 yields -1, and 8 shifted by 100 yields 0.
    if (!logical) return Value::integer(self >> std::min<uint32_t>(shift, 63));
    // The limit of 63 wouldn't do for a logical shift, as it would leave the sign bit of a
    // negative number as 1, not 0.
    if (shift >= 64) return Value::integer(0);
    // The unsigned type brings in zeros from the left, so -1 shifted by 60 gives 15 and not -1.
    return Value::integer(static_cast<int64_t>(static_cast<uint64_t>(self) >> shift));
  }
};

// Shared by both byte conversions, so that they agree on the default and bytes written by one can
// be read back by the other without naming an order. The default is given as text, like an
// argument in the language.
NamedOr<Endian> int_endian_param() {
  return NamedOr<Endian>{"endian", "The endianness of the conversion.",
                         [] { return Value::str("little"); }};
}

// The inverse of to-bytes for up to eight bytes: it collects them into an unsigned pattern,
// extends the sign if asked, and reads the pattern as signed.
struct IntFromBytes {
  static constexpr NativeInfo info{
      .name = "from-bytes",
      .title = "From Bytes",
      .docs = "Converts bytes to an integer.",
      .qualified_name = "i64::from_bytes",
  };
  static auto params() {
    return std::tuple{
        Positional<BytesValue>{"bytes", "The bytes that should be converted to an integer. Must "
                                        "be of length at most 8 so that the result fits into a "
                                        "64-bit signed integer."},
        int_endian_param(),
        NamedOr<bool>{"signed",
                      "Whether the bytes should be treated as a signed integer. If this is "
                      "`true` and the most significant bit is set, the resulting number will "
                      "negative.",
                      [] { return Value::boolean(true); }}};
  }
  static CastInfo returns() { return int_info(); }
  static SourceResult<Value> call(Call& call, BytesValue bytes, Endian endian, bool is_signed) {
    std::span<const uint8_t> b = bytes_view(bytes.v);
    size_t n = b.size();
    // No bytes mean 0. Leaving here also protects the reads of the first and last byte below.
    if (n == 0) return Value::integer(0);
    if (n > 8)
      return support::err(error_at(call.span, "too many bytes to convert to a 64 bit number"));
    uint64_t u = 0;
    for (size_t i = 0; i < n; ++i) {
      // Walks from the least significant byte upward in either order, so that byte i always
      // belongs at bit 8 * i. The bytes 01 02 give 513 as little-endian and 258 as big-endian.
      uint8_t byte = endian == Endian::Little ? b[i] : b[n - 1 - i];
      u |= static_cast<uint64_t>(byte) << (8 * i);
    }
    // The most significant byte, whose high bit is the sign: the last one in little-endian order,
    // the first one in big-endian.
    uint8_t top = endian == Endian::Little ? b[n - 1] : b[0];
    // Fills the bits above the input with ones. The little-endian bytes FE FF give 0xFFFE, and
    // setting the bits from 16 upward makes that -2. Eight bytes are left out because they already
    // contain the sign bit, and a shift by 64 would be undefined.
    if (is_signed && n < 8 && (top & 0x80) != 0) u |= ~uint64_t{0} << (8 * n);
    return Value::integer(static_cast<int64_t>(u));
  }
};

// Sizes above this are refused before anything is allocated.
constexpr uint64_t kMaxToBytesSize = uint64_t{1} << 30;

// A parameter type of its own, because the upper limit must be checked while the argument's span
// is still at hand. take reads the argument and describe fills in its description.
struct SizeParam {
  using Out = uint64_t;
  std::string_view name;
  std::string_view docs;
  SourceResult<uint64_t> take(Args& args) const {
    LW_TRY(auto size, take_named_spanned<uint64_t>(args, name));
    // An absent size means 8, the full width of the integer. The default in describe repeats this
    // number, so change both together.
    if (!size) return uint64_t{8};
    // The limit is 2^30 bytes, one gibibyte; a size exactly that large is still accepted.
    if (size->value > kMaxToBytesSize)
      return support::err(error_at(size->span, "the result is too large"));
    return size->value;
  }
  void describe(ParamInfo& p) const {
    p.input = CastInfo::of(ValueKind::Int);
    p.named = true;
    p.default_value = [] { return Value::integer(8); };
  }
};

// Writes the low bytes of the number into a zeroed buffer of the requested size. No range check is
// made: 258 in one byte gives 02.
struct IntToBytes {
  static constexpr NativeInfo info{
      .name = "to-bytes",
      .title = "To Bytes",
      .docs = "Converts an integer to bytes.",
      .qualified_name = "i64::to_bytes",
  };
  static auto params() {
    return std::tuple{Self<int64_t>(), int_endian_param(),
                      SizeParam{"size", "The size in bytes of the resulting bytes (must be at "
                                        "least zero). If the integer is too large to fit in the "
                                        "specified size, the conversion will truncate the "
                                        "remaining bytes based on the endianness."}};
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Bytes); }
  static SourceResult<Value> call(Call&, int64_t self, Endian endian, uint64_t size) {
    auto u = static_cast<uint64_t>(self);
    // Sizes up to 8 use the array on the stack, and just larger ones allocate. Both buffers start
    // out as zeros, so positions that the loop doesn't reach stay 0.
    std::vector<uint8_t> heap;
    uint8_t inline_buf[8] = {};
    uint8_t* out = inline_buf;
    if (size > 8) {
      heap.assign(size, 0);
      out = heap.data();
    }
    // The integer has eight bytes to give, whatever the size. With size 0 the loop doesn't run and
    // the result is empty.
    size_t kept = std::min<uint64_t>(size, 8);
    for (size_t i = 0; i < kept; ++i) {
      uint8_t byte = static_cast<uint8_t>(u >> (8 * i));
      // Big-endian: the lowest bytes end the buffer (for sizes above 8, the
      // whole pattern does; nothing extends the sign past 64 bits).
      size_t at = endian == Endian::Little ? i : (size <= 8 ? kept - 1 - i : size - 1 - i);
      // For 258 in three bytes this gives 02 01 00 as little-endian and 00 01 02 as big-endian.
      // For -1 in ten bytes, eight are FF and two stay 00: the last two in little-endian order,
      // the first two in big-endian.
      out[at] = byte;
    }
    // The span points into a buffer that ends with this call, so the returned value can't go on
    // borrowing it.
    return bytes_small(std::span<const uint8_t>(out, size));
  }
};

// Sets just the value; the binding's other fields keep their defaults.
Binding int_constant(Value v) {
  Binding b;
  b.value = std::move(v);
  return b;
}

}  // namespace

const FunctionRecord* int_type_constructor() { return &native_record<IntConstruct>(); }

const Scope* int_type_scope() {
  // Built on the first call, which C++ makes safe under concurrent callers, and then shared.
  // Nothing here deletes the scope, so the pointer stays valid after the function returns.
  static const Scope* scope = [] {
    auto* s = new Scope();
    // The limits are plain values in the same scope as the methods, so the two share one set of
    // names.
    s->bindings.insert(Str("max"), int_constant(Value::integer(INT64_MAX)));
    s->bindings.insert(Str("min"), int_constant(Value::integer(INT64_MIN)));
    define_native(*s, "signum", native_record<IntSignum>());
    define_native(*s, "bit-not", native_record<BitNot>());
    define_native(*s, "bit-and", native_record<BitBinary<AndTexts>>());
    define_native(*s, "bit-or", native_record<BitBinary<OrTexts>>());
    define_native(*s, "bit-xor", native_record<BitBinary<XorTexts>>());
    define_native(*s, "bit-lshift", native_record<BitLshift>());
    define_native(*s, "bit-rshift", native_record<BitRshift>());
    define_native(*s, "from-bytes", native_record<IntFromBytes>());
    define_native(*s, "to-bytes", native_record<IntToBytes>());
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
