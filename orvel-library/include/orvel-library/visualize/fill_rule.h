// How the inside of a self-crossing or nested outline is decided, for the
// polygon and the curve: by the sum of signed edge crossings (non-zero) or
// by their parity (even-odd). Cast only from its two strings and read back
// as the same string.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/frame_item.h"  // FillRule, which shapes carry

namespace orvel::library {

// "non-zero" or "even-odd".
std::string_view fill_rule_name(FillRule r);
// The two strings with their documentation.
CastInfo fill_rule_cast_info();
HintedResult<FillRule> cast_fill_rule(const Value& v);
// "fill-rule".
SourceResult<std::optional<FillRule>> take_named_fill_rule(Args& args);

template <>
struct Cast<FillRule> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Str); }
  static HintedResult<FillRule> cast(Value v);
  static CastInfo describe() { return fill_rule_cast_info(); }
};
template <>
struct FieldType<FillRule> {
  static Value to_value(FillRule r);
  static void hash(DynHasher& h, FillRule r) { h.write_u8(static_cast<uint8_t>(r)); }
  static bool eq(FillRule a, FillRule b) { return a == b; }
  // "NonZero", "EvenOdd".
  static std::string debug(FillRule r);
};

}  // namespace orvel::library
