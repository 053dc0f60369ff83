/*
 * Works out which font families a text tries: the list set in its style chain or else the default
 * list, plus the built-in fallbacks unless the chain turns them off.
 */
#include "orvel-library/text/font_families.h"

#include <string_view>

#include "lw-text/case_folding.h"

namespace orvel::library {

const FontList& builtin_fallback_families() {
  // Built on first use and never freed, so the pointers that resolve_font_families takes from it
  // stay valid.
  static const FontList* list = [] {
    auto* l = new FontList();
    for (std::string_view name : {"libertinus serif", "twitter color emoji", "noto color emoji",
                                  "apple color emoji", "segoe ui emoji"})
      l->push_back(FontFamily{Str(lw::text::to_lower(name)), std::nullopt});
    return l;
  }();
  return *list;
}

FontFamilies resolve_font_families(const StyleChain& chain) {
  FontFamilies out;
  if (text_get<bool>(chain, text_field::kFallback, true)) {
    const FontList& fallback = builtin_fallback_families();
    out.fallback = {fallback.data(), fallback.size()};
  }
  const FontList* list = text_property_in<FontList>(chain, text_field::kFont);
  if (!list) list = &default_font_list();
  out.list = {list->data(), list->size()};
  return out;
}

}  // namespace orvel::library
