#include "orvel-library/text/text_dir.h"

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

Dir text_dir_in(const StyleChain& chain) {
  if (const TextDir* dir = text_property_in<TextDir>(chain, text_field::kDir))
    if (auto d = dir->dir()) return *d;
  if (const Lang* lang = text_property_in<Lang>(chain, text_field::kLang))
    return lang_is_rtl(*lang) ? Dir::Rtl : Dir::Ltr;
  return Dir::Ltr;
}

}  // namespace orvel::library
