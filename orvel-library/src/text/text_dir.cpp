#include "orvel-library/text/text_dir.h"

#include <optional>

#include "orvel-library/text/text_elem.h"

namespace orvel::library {

bool lang_is_rtl(std::string_view code) {
  if (code.size() != 2) return false;
  const char b = code[1];
  switch (code[0]) {
    case 'a': return b == 'r';
    case 'd': return b == 'v';
    case 'f': return b == 'a';
    case 'h': return b == 'e';
    case 'k': return b == 's';
    case 'p': return b == 'a' || b == 's';
    case 's': return b == 'd';
    case 'u': return b == 'g' || b == 'r';
    case 'y': return b == 'i';
    default: return false;
  }
}

bool lang_is_rtl(const Lang& lang) { return lang_is_rtl(lang.text()); }

namespace {

template <class T>
const T& typed_text_property(const Property& p) {
  if (p.value->type_id() != TypedProperty<T>::id())
    style_value_type_mismatch(*p.element, p.field, *p.value);
  return *static_cast<const T*>(p.value->as_opaque());
}

// The innermost direction when it is set and not auto; else the innermost
// language, or nothing. One walk for both settings: it ends at the first
// direction that decides, or once both have been met.
std::optional<Dir> dir_or_language_in(const StyleChain& chain, const Lang*& lang) {
  const ElementRecord* text = &element_record<TextElem>();
  bool dir_met = false;
  for (const StyleChain* link = &chain; link; link = link->outer())
    for (size_t i = link->size(); i-- > 0;) {
      const Property* p = link->begin()[i].property();
      if (!p || p->element != text) continue;
      if (p->field == text_field::kDir && !dir_met) {
        if (auto d = typed_text_property<TextDir>(*p).dir()) return d;
        dir_met = true;
        if (lang) return std::nullopt;
      } else if (p->field == text_field::kLang && !lang) {
        lang = &typed_text_property<Lang>(*p);
        if (dir_met) return std::nullopt;
      }
    }
  return std::nullopt;
}

}  // namespace

Dir text_dir_in(const StyleChain& chain) {
  const Lang* lang = nullptr;
  if (auto d = dir_or_language_in(chain, lang)) return *d;
  return lang && lang_is_rtl(*lang) ? Dir::Rtl : Dir::Ltr;
}

}  // namespace orvel::library
