// The delimiters drawn around vectors, case distinctions and matrices: an
// opening and a closing one, either of which may be absent.
//
// Contract: `Delimiter` and `DelimiterPair` are plain values of one and two
// 32-bit slots. A delimiter made by the cast always holds an opening,
// closing or fence character; a partner derived by `matching_delimiter` is
// kept without that test. As an element field the pair's unset state lives
// in a reserved slot value too (`DelimiterField`), so the field stays two
// slots wide. A pair reads back as an array of two strings or nones, so
// one made from symbols or a derived partner reads like an explicit one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "orvel-library/foundations/element.h"

namespace orvel::library::math {

class Delimiter {
 public:
  constexpr Delimiter() = default;  // none
  static constexpr Delimiter none() { return {}; }
  // `c` is a Unicode scalar value.
  static constexpr Delimiter of(char32_t c) { return Delimiter(static_cast<uint32_t>(c)); }

  bool is_none() const { return slot_ == kNone; }
  std::optional<char32_t> get() const {
    if (is_none()) return std::nullopt;
    return static_cast<char32_t>(slot_);
  }
  friend bool operator==(Delimiter a, Delimiter b) { return a.slot_ == b.slot_; }

 private:
  friend class DelimiterField;
  // Both lie above the last scalar value, so no character collides.
  static constexpr uint32_t kNone = 0x110000;
  static constexpr uint32_t kUnset = 0x110001;
  explicit constexpr Delimiter(uint32_t slot) : slot_(slot) {}
  uint32_t slot_ = kNone;
};

class DelimiterPair {
 public:
  constexpr DelimiterPair() = default;
  constexpr DelimiterPair(Delimiter open, Delimiter close) : open_(open), close_(close) {}

  std::optional<char32_t> open() const { return open_.get(); }
  std::optional<char32_t> close() const { return close_.get(); }
  Delimiter open_delimiter() const { return open_; }
  Delimiter close_delimiter() const { return close_; }
  friend bool operator==(DelimiterPair a, DelimiterPair b) {
    return a.open_ == b.open_ && a.close_ == b.close_;
  }

 private:
  Delimiter open_, close_;
};

// A settable `delim` field: unset or a pair, in the pair's two slots (the
// opening slot holds a reserved value while unset). It reads like an
// optional pair, which is what the element machinery asks of it.
class DelimiterField {
 public:
  DelimiterField() = default;
  DelimiterField(std::nullopt_t) {}  // NOLINT: reads as an optional
  DelimiterField(DelimiterPair p) : pair_(p) {}  // NOLINT
  DelimiterField(const std::optional<DelimiterPair>& p) {  // NOLINT
    if (p) pair_ = *p;
  }
  DelimiterField& operator=(std::nullopt_t) {
    pair_ = kUnsetPair;
    return *this;
  }
  DelimiterField& operator=(const std::optional<DelimiterPair>& p) {
    pair_ = p ? *p : kUnsetPair;
    return *this;
  }

  bool has_value() const { return pair_.open_delimiter().slot_ != Delimiter::kUnset; }
  explicit operator bool() const { return has_value(); }
  DelimiterPair operator*() const { return pair_; }
  operator std::optional<DelimiterPair>() const {  // NOLINT
    if (!has_value()) return std::nullopt;
    return pair_;
  }

 private:
  static constexpr DelimiterPair kUnsetPair{Delimiter(Delimiter::kUnset), Delimiter()};
  DelimiterPair pair_ = kUnsetPair;
};
static_assert(sizeof(DelimiterField) == 8, "a delim field is two character slots");

// None; a symbol whose text is one scalar value ("expected a
// single-codepoint symbol" otherwise); a string of one scalar value
// ("expected exactly one character"); any other kind the mismatch over
// none, symbol and string. The character must then be of the math class
// opening, closing or fence: else `invalid delimiter: "c"`.
HintedResult<Delimiter> cast_delimiter(Value v);
// The partner of a delimiter: the four brackets whose partners are not
// their neighbours, then an opening character's next code point and a
// closing one's previous; every other character is its own partner. None
// when that neighbour is no scalar value.
Delimiter matching_delimiter(Delimiter d);
// An array of exactly two delimiters ("expected 2 delimiters, found N"),
// cast in order, any two combined; a single delimiter with its partner;
// any other kind the mismatch over array, none, symbol and string.
HintedResult<DelimiterPair> cast_delimiter_pair(Value v);
// An array of the two sides, each a one-character string or none.
Value delimiter_pair_to_value(DelimiterPair p);
// Every named "delim" cast in order; the first failure at its value's
// span, else the last one.
SourceResult<std::optional<DelimiterPair>> take_named_delim(Args& args);

}  // namespace orvel::library::math

namespace orvel::library {

template <>
struct Cast<math::DelimiterPair> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Array) || v.is(ValueKind::None) || v.is(ValueKind::Symbol) ||
           v.is(ValueKind::Str);
  }
  static HintedResult<math::DelimiterPair> cast(Value v) {
    return math::cast_delimiter_pair(std::move(v));
  }
  static CastInfo describe() {
    return CastInfo::of(ValueKind::Array) + CastInfo::of(ValueKind::None) +
           CastInfo::of(ValueKind::Symbol) + CastInfo::of(ValueKind::Str);
  }
};
// Hashed and compared open then close; debug text
// "DelimiterPair { open: Delimiter(Some('(')), close: Delimiter(None) }".
template <>
struct FieldType<math::DelimiterPair> {
  static Value to_value(math::DelimiterPair p) { return math::delimiter_pair_to_value(p); }
  static void hash(DynHasher& h, math::DelimiterPair p);
  static bool eq(math::DelimiterPair a, math::DelimiterPair b) { return a == b; }
  static std::string debug(math::DelimiterPair p);
};

namespace element_detail {
// A `delim` field holds its unset state in its own slots.
template <FieldKind K>
struct FieldValue<K, math::DelimiterField> {
  using Type = math::DelimiterPair;
};
}  // namespace element_detail

}  // namespace orvel::library
