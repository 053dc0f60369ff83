/*
 * Turns a Value into content that can be shown in a document. value_display picks a path by kind:
 * numbers, versions and strings become text elements, symbols a symbol element, content passes
 * through unchanged, and a module yields its own content. Kinds with no display form of their own
 * fall out of the switch and are shown as their repr in inline code.
 */
#include "orvel-library/foundations/value_display.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/decimal_math.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/number_format.h"
#include "orvel-library/foundations/records.h"
#include "orvel-library/foundations/repr.h"
#include "orvel-library/text/raw.h"

namespace orvel::library {

namespace {

Value float_text(double x) {
  // Negative zero shows as zero, not "−0".
  if (x == 0) return text_element_content(Str("0"));
  return text_element_content(format_float(x));
}

// Joins the components with dots, so 1, 2, 3 gives "1.2.3". The text is empty only before the
// first component, because to_string yields at least one digit; a version without components
// becomes an empty text element.
Value version_text(const Value& v) {
  std::string text;
  for (uint32_t c : v.as_version()) {
    if (!text.empty()) text += '.';
    text += std::to_string(c);
  }
  return text_element_content(Str(text));
}

Value inline_code(const Value& v) {
  RawElem raw;
  raw.text = RawTextData::of_text(Str(repr_string(v)));
  raw.block = false;
  raw.lang = OptionalStr{Str("orvc")};
  return make_content(std::move(raw));
}

}  // namespace

// Taking the content without a copy needs the caller to give up its own handle, as value_display
// does by moving its value in. While another holder exists, the content is copied and the record
// stays intact.
Value module_into_content(Value module) {
  const Rc<ModuleRecord>& record = module.as_module();
  // The only holder may take the content; the record goes with `module`.
  if (record.unique()) return std::move(record->content);
  return record->content;
}

Value value_display(Value v) {
  switch (v.kind()) {
    case ValueKind::None:
      return empty_content();
    case ValueKind::Int:
      return text_element_content(format_int_with_base(v.as_int(), 10));
    case ValueKind::Float:
      return float_text(v.as_float());
    case ValueKind::Decimal: {
      std::string text;
      decimal_display(v.as_decimal(), text);
      return text_element_content(Str(text));
    }
    case ValueKind::Version:
      return version_text(v);
    case ValueKind::Str:
      return text_element_content(v.as_str());
    case ValueKind::Symbol:
      return symbol_element_content(symbol_resolve_text(v));
    case ValueKind::Content:
      return v;
    case ValueKind::Module:
      return module_into_content(std::move(v));
    case ValueKind::Auto:
    case ValueKind::Bool:
    case ValueKind::Length:
    case ValueKind::Angle:
    case ValueKind::Ratio:
    case ValueKind::Relative:
    case ValueKind::Fraction:
    case ValueKind::Color:
    case ValueKind::Gradient:
    case ValueKind::Tiling:
    case ValueKind::Bytes:
    case ValueKind::Label:
    case ValueKind::Datetime:
    case ValueKind::Duration:
    case ValueKind::Styles:
    case ValueKind::Array:
    case ValueKind::Dict:
    case ValueKind::Func:
    case ValueKind::Args:
    case ValueKind::Type:
    case ValueKind::Dyn:
      break;
  }
  // The value is still whole here: the only case that moves from it, Module, returns at once.
  return inline_code(v);
}

}  // namespace orvel::library
