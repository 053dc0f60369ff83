#include "orvel-library/text/raw.h"

#include "orvel-library/foundations/content.h"
#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/func.h"
#include "orvel-library/foundations/repr.h"

namespace orvel::library {

template const ElementRecord& element_record<RawElem>();

Value value_display(Value v) {
  switch (v.kind()) {
    case ValueKind::Content:
      return v;
    case ValueKind::None:
      return empty_content();
    case ValueKind::Int:
    case ValueKind::Float:
      return text_element_content(repr_value(v));
    case ValueKind::Decimal: {
      // The digits without the constructor around them.
      std::string text = repr_string(v);
      constexpr std::string_view open = "decimal(\"";
      if (text.starts_with(open) && text.ends_with("\")"))
        text = text.substr(open.size(), text.size() - open.size() - 2);
      return text_element_content(Str(text));
    }
    case ValueKind::Version: {
      std::string text;
      for (uint32_t c : v.as_version()) text += (text.empty() ? "" : ".") + std::to_string(c);
      return text_element_content(Str(text));
    }
    case ValueKind::Str:
      return text_element_content(v.as_str());
    case ValueKind::Symbol:
      return symbol_element_content(symbol_resolve_text(v));
    case ValueKind::Module:
      return v.as_module()->content;
    default:
      break;
  }
  std::string text = repr_string(v);
  std::vector<Value> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.push_back(Value::str(Str(std::string_view(text).substr(start, i - start))));
      start = i + 1;
    }
  }
  RawElem raw;
  raw.text = ArrayValue{make_array(std::move(lines))};
  raw.block = false;
  raw.lang = Str("orvel");
  return make_content(std::move(raw));
}

}  // namespace orvel::library
