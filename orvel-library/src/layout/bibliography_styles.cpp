/*
 * Builds the styles a bibliography is shown with: heading numbering is set to an explicit none and
 * the left field of pads to a fixed amount, both under a detached span.
 */
#include "orvel-library/layout/bibliography_styles.h"

#include "orvel-library/layout/pad.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/model/heading.h"
#include "orvel-library/model/numbering_pattern.h"

namespace orvel::library {

namespace {

// Fields are addressed by position, so these must match the field order in the element records.
constexpr uint8_t kHeadingNumberingField = 3;
constexpr uint8_t kPadLeftField = 0;

}  // namespace

Styles bibliography_show_styles() {
  Styles out;
  out.push_back(make_property<std::optional<Numbering>>(
      element_record<HeadingElem>(), kHeadingNumberingField, std::nullopt, kDetachedSpan));
  out.push_back(make_property<Rel>(element_record<PadElem>(), kPadLeftField, Rel{Length{0, 1}, {}},
                                   kDetachedSpan));
  return out;
}

Locale bibliography_derived_locale(const StyleChain& chain) { return text_lang_region_in(chain); }

}  // namespace orvel::library
