/*
 * Writes a language's text, followed by a hyphen and the region's text when one is given.
 */
#include "orvel-library/text/lang_region_text.h"

namespace orvel::library {

std::string lang_region_text(const Lang& lang, const OptRegion& region) {
  std::string out(lang.text());
  if (region) {
    out += '-';
    out += region->text();
  }
  return out;
}

}  // namespace orvel::library
