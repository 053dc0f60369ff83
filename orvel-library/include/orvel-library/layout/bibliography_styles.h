// What a bibliography brings while it is shown: unnumbered headings and a
// hanging 1em left pad, and the text language and region in force, which
// it records before show rules run. The bibliography element answers its
// ShowStyles and DeriveFields capabilities with these.
#pragma once

#include "orvel-library/foundations/styles.h"
#include "orvel-library/text/translations.h"

namespace orvel::library {

// Heading numbering none, then pad left 0% + 1em.
Styles bibliography_show_styles();
// The innermost text language and region: "en" and none when unset.
Locale bibliography_derived_locale(const StyleChain& chain);

}  // namespace orvel::library
