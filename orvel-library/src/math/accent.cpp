/*
 * Converts between values and the single character that math::Accent holds. Casting takes text,
 * symbols, or content that is a symbol element, and all of them end in accent_of_text. The way
 * back gives a string of that one character, and debug wraps the same character in Accent('...').
 */
#include "orvel-library/math/accent.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/math/tables.h"
#include "orvel-utils/utf8.h"

namespace orvel::library {

template const ElementRecord& element_record<math::AccentElem>();

namespace {

// The mark the table gives the text, else its one character, else
// `several`, the message for a text of another length.
HintedResult<math::Accent> accent_of_text(std::string_view text, std::string_view several) {
  // The table is asked first, so a text it knows is accepted whatever its length, and a lone
  // character it knows becomes the table's mark.
  if (auto mark = lookup_accent_variant(text)) return math::Accent{*mark};
  if (auto c = single_char(text)) return math::Accent{*c};
  return support::err(hinted(Str(several)));
}

}  // namespace

HintedResult<math::Accent> Cast<math::Accent>::cast(Value v) {
  if (v.is(ValueKind::Str) || v.is(ValueKind::Symbol)) {
    LW_TRY(Str text, cast_value_to_str(std::move(v)));
    return accent_of_text(text.view(), "expected exactly one character");
  }
  constexpr std::string_view kNotSymbol = "expected a single-codepoint symbol";
  if (v.is(ValueKind::None) || v.is(ValueKind::Content)) {
    LW_TRY(Value content, value_to_content(std::move(v)));
    ContentRef c = content.as_content();
    // Comparing record addresses identifies the element type, which the static_cast below relies
    // on.
    if (c.elem != &element_record<SymbolElem>()) return support::err(hinted(Str(kNotSymbol)));
    return accent_of_text(static_cast<const SymbolElem&>(*c.header).text.view(), kNotSymbol);
  }
  // v is moved only inside branches that return, so it is still whole for the message.
  return support::err(cast_mismatch_error(describe(), v));
}

Value FieldType<math::Accent>::to_value(math::Accent a) {
  std::string out;
  utils::append_utf8(out, a.c);
  return Value::str(Str(out));
}

std::string FieldType<math::Accent>::debug(math::Accent a) {
  std::string out = "Accent('";
  utils::append_utf8(out, a.c);
  return out + "')";
}

}  // namespace orvel::library
