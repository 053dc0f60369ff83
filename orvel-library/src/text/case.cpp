/*
 * Implements the `upper` and `lower` functions. An argument is first cast to a `Caseable`, which
 * holds either a string or content; `case_apply` then converts a string at once, while content is
 * returned with a text case style and its text untouched. Both functions come from one template
 * that differs in the target case.
 */
#include "orvel-library/text/case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/native.h"

namespace orvel::library {

// Narrows the input to two kinds, which `case_apply` relies on: a symbol becomes its resolved
// text, and none becomes empty content.
HintedResult<Caseable> cast_caseable(Value v) {
  switch (v.kind()) {
    case ValueKind::Str:
    case ValueKind::Content:
      return Caseable{std::move(v)};
    case ValueKind::Symbol:
      return Caseable{Value::str(Str(symbol_resolve_text(v)))};
    case ValueKind::None:
      return Caseable{empty_content()};
    default:
      return support::err(cast_mismatch_error(Cast<Caseable>::describe(), v));
  }
}

// Uses the root locale, so the result doesn't depend on the user's language: "i" becomes "I" even
// on a Turkish system. The length may change, as "ß" becomes "SS".
std::string case_convert(std::string_view text, LetterCase to) {
  icu::UnicodeString s =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  if (to == LetterCase::Upper)
    s.toUpper(icu::Locale::getRoot());
  else
    s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

Value case_apply(Caseable value, LetterCase to) {
  if (value.v.is(ValueKind::Str)) return Value::str(Str(case_convert(value.v.as_str(), to)));
  // Reached for content only, since the cast has turned symbols into strings.
  return content_styled(std::move(value.v), text_property(text_field::kTextCase, TextCase{to}));
}

namespace {

template <LetterCase kCase>
struct CaseFunction {
  static constexpr bool kUpper = kCase == LetterCase::Upper;
  static constexpr NativeInfo info{
      .name = kUpper ? "upper" : "lower",
      .title = kUpper ? "Uppercase" : "Lowercase",
      .docs = kUpper ? "Converts a string or content to uppercase."
                     : "Converts a string or content to lowercase.",
      .qualified_name = kUpper ? "upper" : "lower",
      .source_file = "text/case"};
  static auto params() {
    return std::tuple{Positional<Caseable>{
        "text", kUpper ? "The text to convert to uppercase." : "The text to convert to lowercase."}};
  }
  static CastInfo returns() { return Cast<Caseable>::describe(); }
  static SourceResult<Value> call(Call&, Caseable text) { return case_apply(std::move(text), kCase); }
};

}  // namespace

const FunctionRecord& upper_function() { return native_record<CaseFunction<LetterCase::Upper>>(); }
const FunctionRecord& lower_function() { return native_record<CaseFunction<LetterCase::Lower>>(); }

HintedResult<Caseable> Cast<Caseable>::cast(Value v) { return cast_caseable(std::move(v)); }

}  // namespace orvel::library
