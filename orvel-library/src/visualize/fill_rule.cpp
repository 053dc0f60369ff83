/*
 * Translates the fill rule between its enum and its script spelling, and reads it from a named
 * argument.
 */
#include "orvel-library/visualize/fill_rule.h"

namespace orvel::library {

// These spellings must stay the ones cast_fill_rule accepts, or a value written out could not be
// read back.
std::string_view fill_rule_name(FillRule r) {
  return r == FillRule::NonZero ? "non-zero" : "even-odd";
}

CastInfo fill_rule_cast_info() {
  return CastInfo::value(Value::str(Str("non-zero")),
                         "Specifies that \"inside\" is computed by a non-zero sum of signed edge "
                         "crossings.") +
         CastInfo::value(Value::str(Str("even-odd")),
                         "Specifies that \"inside\" is computed by an odd number of edge "
                         "crossings.");
}

// Matches exactly; a string outside the two names gets the same error as a value of another type,
// listing both choices.
HintedResult<FillRule> cast_fill_rule(const Value& v) {
  if (v.is(ValueKind::Str)) {
    if (v.as_str().view() == "non-zero") return FillRule::NonZero;
    if (v.as_str().view() == "even-odd") return FillRule::EvenOdd;
  }
  return support::err(cast_mismatch_error(fill_rule_cast_info(), v));
}

SourceResult<std::optional<FillRule>> take_named_fill_rule(Args& args) {
  return args.take_named<FillRule>("fill-rule");
}

Value FieldType<FillRule>::to_value(FillRule r) { return Value::str(Str(fill_rule_name(r))); }

// Prints the enumerator's spelling, not the script one.
std::string FieldType<FillRule>::debug(FillRule r) {
  return r == FillRule::NonZero ? "NonZero" : "EvenOdd";
}

HintedResult<FillRule> Cast<FillRule>::cast(Value v) { return cast_fill_rule(v); }

}  // namespace orvel::library
