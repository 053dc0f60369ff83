// The local names of the elements that have one: each is the translation of
// one fixed key in the language and region given.
#include "orvel-library/math/equation.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/text/page_word.h"
#include "orvel-library/text/raw.h"
#include "orvel-library/text/translations.h"

namespace orvel::library {

std::string_view RawElem::local_name(const Lang& lang, const OptRegion& region) {
  return translate_cached(lang, region, "raw");
}

std::string_view HeadingElem::local_name(const Lang& lang, const OptRegion& region) {
  return translate_cached(lang, region, "heading");
}

std::string_view math::EquationElem::local_name(const Lang& lang, const OptRegion& region) {
  return translate_cached(lang, region, "equation");
}

std::string_view localized_page_word(const StyleChain& chain) {
  Locale locale = text_lang_region_in(chain);
  return translate_cached(locale.lang, locale.region, "page");
}

}  // namespace orvel::library
