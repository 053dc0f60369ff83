// A language with its optional region as one text, the tag the PDF export
// writes for documents and structure elements: "en", "pt-BR".
#pragma once

#include <string>

#include "orvel-library/text/lang.h"

namespace orvel::library {

// The language's letters, then "-" and the region's when there is one, as
// stored.
std::string lang_region_text(const Lang& lang, const OptRegion& region);

}  // namespace orvel::library
