/*
 * Reads one or two delimiters from a script value and forms a DelimiterPair, working out the
 * closing side when just one is given. Characters from the input pass through delimiter_of_char,
 * which checks their math class, while a computed partner comes from matching_delimiter. Either
 * side may be none, and conversion back to a value writes both sides out.
 */
#include "orvel-library/math/delimiter_pair.h"

#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/str.h"
#include "orvel-library/math/tables.h"
#include "orvel-syntax/chars.h"
#include "orvel-utils/utf8.h"

namespace orvel::library::math {

namespace {

// Unicode scalar values stop at 0x10FFFF and leave out the surrogates 0xD800 to 0xDFFF.
bool is_scalar(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

HintedResult<Delimiter> delimiter_of_char(char32_t c) {
  auto cls = syntax::math_class_of_char(c);
  if (cls == syntax::MathClass::Opening || cls == syntax::MathClass::Closing ||
      cls == syntax::MathClass::Fence)
    return Delimiter::of(c);
  std::string message = "invalid delimiter: \"";
  utils::append_utf8(message, c);
  return support::err(hinted(Str(message + "\"")));
}

Value delimiter_to_value(Delimiter d) {
  auto c = d.get();
  if (!c) return Value::none();
  std::string s;
  utils::append_utf8(s, *c);
  return Value::str(Str(s));
}

std::string debug_delimiter(Delimiter d) {
  auto c = d.get();
  if (!c) return "Delimiter(None)";
  std::string out = "Delimiter(Some('";
  utils::append_utf8(out, *c);
  return out + "'))";
}

}  // namespace

HintedResult<Delimiter> cast_delimiter(Value v) {
  if (v.is(ValueKind::None)) return Delimiter::none();
  if (v.is(ValueKind::Symbol)) {
    LW_TRY(Str text, cast_value_to_str(std::move(v)));
    // A symbol's text may hold several codepoints, for instance a base character with a variation
    // selector, and such a symbol is refused before its class is looked up.
    auto c = single_char(text.view());
    if (!c) return support::err(hinted(Str("expected a single-codepoint symbol")));
    return delimiter_of_char(*c);
  }
  if (v.is(ValueKind::Str)) {
    LW_TRY(char32_t c, char_from_value(std::move(v)));
    return delimiter_of_char(c);
  }
  return support::err(cast_mismatch_error(CastInfo::of(ValueKind::None) +
                                              CastInfo::of(ValueKind::Symbol) +
                                              CastInfo::of(ValueKind::Str),
                                          v));
}

Delimiter matching_delimiter(Delimiter d) {
  auto c = d.get();
  if (!c) return d;
  switch (*c) {
    // Their partners are not their neighbours.
    case U'[': return Delimiter::of(U']');
    case U']': return Delimiter::of(U'[');
    case U'{': return Delimiter::of(U'}');
    case U'}': return Delimiter::of(U'{');
    default: break;
  }
  // Relies on paired brackets sitting next to each other in Unicode: '(' is U+0028 and steps up to
  // ')' at U+0029, and ')' steps back down. A fence such as '|' is neither opening nor closing, so
  // it is its own partner.
  uint32_t partner = *c;
  auto cls = syntax::math_class_of_char(*c);
  if (cls == syntax::MathClass::Opening) ++partner;
  if (cls == syntax::MathClass::Closing) --partner;
  if (!is_scalar(partner)) return Delimiter::none();
  return Delimiter::of(static_cast<char32_t>(partner));
}

HintedResult<DelimiterPair> cast_delimiter_pair(Value v) {
  if (v.is(ValueKind::Array)) {
    // An array sets the sides independently, so (none, ")") draws no opening delimiter. The length
    // is checked before either item is read.
    const EcoVec<Value>& items = v.as_array();
    if (items.size() != 2)
      return support::err(
          hinted(Str("expected 2 delimiters, found " + std::to_string(items.size()))));
    LW_TRY(Delimiter open, cast_delimiter(items[0]));
    LW_TRY(Delimiter close, cast_delimiter(items[1]));
    return DelimiterPair(open, close);
  }
  if (v.is(ValueKind::None) || v.is(ValueKind::Symbol) || v.is(ValueKind::Str)) {
    LW_TRY(Delimiter open, cast_delimiter(std::move(v)));
    // The open side is already validated here; none is its own partner, so a lone none gives a
    // pair without delimiters.
    return DelimiterPair(open, matching_delimiter(open));
  }
  return support::err(cast_mismatch_error(Cast<DelimiterPair>::describe(), v));
}

Value delimiter_pair_to_value(DelimiterPair p) {
  EcoVec<Value> items;
  items.reserve(2);
  items.push_back(delimiter_to_value(p.open_delimiter()));
  items.push_back(delimiter_to_value(p.close_delimiter()));
  return Value::array(std::move(items));
}

SourceResult<std::optional<DelimiterPair>> take_named_delim(Args& args) {
  return args.take_named<DelimiterPair>("delim");
}

}  // namespace orvel::library::math

namespace orvel::library {

void FieldType<math::DelimiterPair>::hash(DynHasher& h, math::DelimiterPair p) {
  auto slot = [](math::Delimiter d) -> uint64_t {
    // The marker for none lies above the last Unicode scalar value, so it cannot clash with a real
    // character.
    return d.get() ? static_cast<uint64_t>(*d.get()) : 0xFFFFFFFFu;
  };
  // Both sides fit in 32 bits and share one word, open in the upper half: '(' and ')' give
  // 0x0000002800000029. Swapping the sides therefore changes the hash input.
  h.write_u64(slot(p.open_delimiter()) << 32 | slot(p.close_delimiter()));
}

std::string FieldType<math::DelimiterPair>::debug(math::DelimiterPair p) {
  std::string out = "DelimiterPair { open: ";
  out += math::debug_delimiter(p.open_delimiter());
  out += ", close: ";
  out += math::debug_delimiter(p.close_delimiter());
  return out + " }";
}

}  // namespace orvel::library
