/*
 * Turns dynamic values and call arguments into the plain C++ types that native functions work
 * with. The casts see a Value alone, so their hinted errors carry no source position; the
 * functions over Args take an argument from the list and report through SourceResult. Where one of
 * them casts by hand, it joins the cast's error to the argument's span with hinted_error_at.
 */
#include "orvel-library/foundations/intake.h"

#include <string>

#include "orvel-library/foundations/func.h"

namespace orvel::library {

namespace {

// An integer in [0, max] with the messages of the unsigned casts.
HintedResult<uint64_t> read_unsigned(const Value& v, uint64_t max) {
  // No other kind is converted, so as_int below is reached with an Int only.
  if (!v.is(ValueKind::Int))
    return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Int), v));
  int64_t n = v.as_int();
  if (n < 0) return support::err(error_from_message("number must be at least zero"));
  // The sign test has to come first: converted to unsigned, -1 would be 2^64 - 1 and be reported
  // as too large. With a max of 255, 255 passes and 256 fails.
  if (static_cast<uint64_t>(n) > max) return support::err(error_from_message("number too large"));
  return static_cast<uint64_t>(n);
}

}  // namespace

HintedResult<Str> cast_value_to_str(Value v) {
  if (v.is(ValueKind::Str)) return v.as_str();
  // A symbol is accepted through its text, though the mismatch error below names only the string
  // kind.
  if (v.is(ValueKind::Symbol)) return Str(symbol_resolve_text(v));
  return support::err(cast_mismatch_error(CastInfo::of(ValueKind::Str), v));
}

HintedResult<uint32_t> cast_value_to_u32(const Value& v) {
  LW_TRY(uint64_t n, read_unsigned(v, UINT32_MAX));
  return static_cast<uint32_t>(n);
}

HintedResult<uint8_t> cast_value_to_u8(const Value& v) {
  LW_TRY(uint64_t n, read_unsigned(v, UINT8_MAX));
  return static_cast<uint8_t>(n);
}

// Every non-negative int64_t is within this limit, so only a wrong kind or a negative number fails
// here.
HintedResult<uint64_t> usize_from_value(const Value& v) { return read_unsigned(v, INT64_MAX); }

HintedMessage error_from_message(std::string_view message) { return hinted(Str(message)); }

SourceResult<std::optional<int64_t>> take_positional_int(Args& args) {
  return args.take_positional<int64_t>();
}

// The outer optional is empty when no positional argument is left; the inner one is empty when the
// argument was an explicit none. Callers that need to tell these apart must test the outer one
// first.
SourceResult<std::optional<std::optional<int64_t>>> take_positional_int_or_none(Args& args) {
  using Out = std::optional<std::optional<int64_t>>;
  auto taken = args.take_positional_value();
  if (!taken) return Out();
  if (taken->value.is(ValueKind::None)) return Out(std::optional<int64_t>());
  if (!taken->value.is(ValueKind::Int)) {
    CastInfo info = CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::None);
    return support::err(hinted_error_at(taken->span, cast_mismatch_error(info, taken->value)));
  }
  return Out(taken->value.as_int());
}

// Flattens the nested result: a missing argument and an explicit none both come out as an empty
// optional, in line with the none default that describe gives.
SourceResult<std::optional<int64_t>> IntOrNonePositional::take(Args& args) const {
  LW_TRY(auto end, take_positional_int_or_none(args));
  if (!end) return Out();
  return *end;
}

void IntOrNonePositional::describe(ParamInfo& p) const {
  p.input = CastInfo::of(ValueKind::Int) + CastInfo::of(ValueKind::None);
  p.positional = true;
  p.default_value = [] { return Value::none(); };
}

SourceResult<uint32_t> take_required_u32(Args& args, std::string_view name) {
  return args.expect<uint32_t>(name);
}

SourceResult<Str> args_expect_text(Args& args) {
  auto taken = args.take_positional_value();
  if (!taken) return support::err(args.missing_argument_error("text"));
  auto text = cast_value_to_str(std::move(taken->value));
  if (!text) return support::err(hinted_error_at(taken->span, std::move(text).error()));
  return std::move(*text);
}

// Despite its name, a missing argument is no error here but an empty optional.
SourceResult<std::optional<Value>> args_expect_bytes(Args& args) {
  LW_TRY(auto taken, args.take_positional<ValueOf<ValueKind::Bytes>>());
  if (!taken) return std::optional<Value>();
  return std::optional<Value>(std::move(taken->v));
}

SourceResult<double> args_expect_float(Args& args, std::string_view name) {
  return args.expect<double>(name);
}

int64_t saturating_end(int64_t start, int64_t count) {
  int64_t end;
  // A sum overflows only when both operands have the same sign, so the sign of count alone picks
  // the bound: INT64_MAX - 1 plus 5 gives INT64_MAX, and INT64_MIN plus -1 gives INT64_MIN.
  if (__builtin_add_overflow(start, count, &end)) return count < 0 ? INT64_MIN : INT64_MAX;
  return end;
}

SourceResult<std::optional<int64_t>> take_named_int(Args& args, std::string_view name) {
  return args.take_named<int64_t>(name);
}

SourceResult<std::optional<uint64_t>> args_named_usize(Args& args, std::string_view name) {
  return args.take_named<uint64_t>(name);
}

SourceResult<std::optional<Spanned<int64_t>>> take_named_base(Args& args) {
  return take_named_spanned<int64_t>(args, "base");
}

HintedResult<Endian> Cast<Endian>::cast(Value v) {
  // The match is exact, so "Big" falls through to the same mismatch error as a value that is no
  // string. A spelling added here belongs in describe too, which supplies that error's list.
  if (v.is(ValueKind::Str)) {
    if (v.as_str().view() == "big") return Endian::Big;
    if (v.as_str().view() == "little") return Endian::Little;
  }
  return support::err(cast_mismatch_error(describe(), v));
}

CastInfo Cast<Endian>::describe() {
  return CastInfo::value(Value::str("big"),
                         "Big-endian byte order: The highest-value byte is at the beginning of "
                         "the bytes.") +
         CastInfo::value(Value::str("little"),
                         "Little-endian byte order: The lowest-value byte is at the beginning of "
                         "the bytes.");
}

SourceResult<std::optional<Endian>> take_named_endian(Args& args) {
  return args.take_named<Endian>("endian");
}

}  // namespace orvel::library
