// Upper and lower case: `upper` and `lower` convert a string at once and
// style content so that its text is set in the case wherever it ends up
// (the innermost case setting wins, so lowered content inside uppered
// content stays lower case).
#pragma once

#include <string>
#include <string_view>

#include "orvel-library/foundations/func.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

// What the case functions take: a string (a symbol as its text) or content
// (none as the empty content).
struct Caseable {
  Value v;  // a string or content
};
HintedResult<Caseable> cast_caseable(Value v);

template <>
struct Cast<Caseable> {
  static bool accepts(const Value& v) {
    return v.is(ValueKind::Str) || v.is(ValueKind::Symbol) || v.is(ValueKind::Content) ||
           v.is(ValueKind::None);
  }
  static HintedResult<Caseable> cast(Value v);
  static CastInfo describe() { return CastInfo::of(ValueKind::Str) + CastInfo::of(ValueKind::Content); }
};

// The Unicode default full case mappings under the root locale: one
// character may become several ("ß" upper-cases to "SS"), and a final
// capital sigma lower-cases to "ς".
std::string case_convert(std::string_view text, LetterCase to);

// A string converted; content styled with the text element's case.
Value case_apply(Caseable value, LetterCase to);

const FunctionRecord& upper_function();
const FunctionRecord& lower_function();

}  // namespace orvel::library
