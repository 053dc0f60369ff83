// Numbering patterns: reading pattern text ("1.a)") into a
// NumberingPattern, writing numbers with it through the numeral systems,
// casting values to numberings, and the shared default patterns.
//
// Contract: parsing is one pass over the bytes and fails only for text
// without a counting symbol ("invalid numbering pattern"). Applying with an
// engine never fails: a number a kind cannot write is written in ASCII
// digits after a warning through the engine's tracked sink, so memoized
// work replays it. Applying without an engine (page labels of an export)
// returns the first such failure. Every numeral system refuses a number
// whose written form would exceed 1,000 symbols, so output stays bounded by
// the numbers given. Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "orvel-library/foundations/cast.h"
#include "orvel-library/foundations/element.h"
#include "orvel-library/introspection/numbering.h"
#include "orvel-symbols/numeral_system.h"

namespace orvel::library {

struct EngineContext;

inline constexpr std::string_view kInvalidNumberingPattern = "invalid numbering pattern";
inline constexpr std::string_view kNumberingFutureErrorHint =
    "this will become a hard error in the future";

// The kind's name in messages: "latin", "arabic.o", "Roman".
std::string_view numbering_kind_name(NumberingKind kind);

support::Result<NumberingPattern, Str> parse_numbering_pattern(std::string_view text);

// The number as the kind writes it, or the text of why it cannot:
// "the numeral system `latin` cannot represent zero", "the number 51 is too
// large to be represented with the `arabic.o` numeral system".
support::Result<symbols::RepresentedNumber, Str> numbering_kind_apply(NumberingKind kind,
                                                                      uint64_t n);
// As numbering_kind_apply; a failure becomes a warning at `span` with the
// future-error hint, and the number is written in ASCII digits.
symbols::RepresentedNumber numbering_kind_apply_checked(EngineContext& engine, SpanBits span,
                                                        NumberingKind kind, uint64_t n);

// Prefix and number per piece; numbers beyond the pieces are written with
// the last piece, separated by its prefix (or the suffix when that prefix is
// empty); a trimmed pattern leaves out the first prefix and the suffix.
// Without an engine the first kind failure is the error.
support::Result<Str, Str> numbering_pattern_apply(const NumberingPattern& pattern,
                                                  std::span<const uint64_t> numbers,
                                                  EngineContext* engine, SpanBits span);

// A string or symbol is parsed; a function or type becomes a function
// numbering; anything else fails accepting string or function.
HintedResult<Numbering> cast_value_to_numbering(Value v);
// A pattern reads back as its text, a function as itself.
Value numbering_into_value(const Numbering& n);
std::string numbering_debug(const Numbering& n);

// The patterns "1" and "1.", parsed once.
const Numbering& shared_numbering_arabic();
const Numbering& shared_numbering_arabic_dot();

template <>
struct Cast<Numbering> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Func) ||
           v.is(ValueKind::Type);
  }
  static HintedResult<Numbering> cast(Value v);
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Func);
  }
};
// None, or a numbering: the `numbering` fields that allow none.
template <>
struct Cast<std::optional<Numbering>> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::None) || Cast<Numbering>::accepts(v);
  }
  static HintedResult<std::optional<Numbering>> cast(Value v);
  static CastInfo describe() { return Cast<Numbering>::describe() + CastInfo::of(ValueKind::None); }
};

template <>
struct FieldType<Numbering> {
  static Value to_value(const Numbering& n) { return numbering_into_value(n); }
  static void hash(DynHasher& h, const Numbering& n) { hash_numbering_dyn(h, n); }
  static bool eq(const Numbering& a, const Numbering& b) { return numbering_equal(a, b); }
  static std::string debug(const Numbering& n) { return numbering_debug(n); }
};
template <>
struct FieldType<std::optional<Numbering>> {
  static Value to_value(const std::optional<Numbering>& n) {
    return n ? numbering_into_value(*n) : Value();
  }
  static void hash(DynHasher& h, const std::optional<Numbering>& n) {
    h.write_u8(n ? 1 : 0);
    if (n) hash_numbering_dyn(h, *n);
  }
  static bool eq(const std::optional<Numbering>& a, const std::optional<Numbering>& b) {
    return a.has_value() == b.has_value() && (!a || numbering_equal(*a, *b));
  }
  static std::string debug(const std::optional<Numbering>& n) {
    return n ? "Some(" + numbering_debug(*n) + ")" : "None";
  }
};

}  // namespace orvel::library
