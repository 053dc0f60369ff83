// The small-capitals element: its body shown in the font's small capitals.
//
// The element stores its `all` flag and its body; its show rules turn it
// into the text element's small-capitals mode on the body (All when `all`
// is true, Minuscules otherwise), which shaping maps onto the font's
// "smcp" and "c2sc" features. Small capitals are never synthesized.
#pragma once

#include <optional>

#include "orvel-library/foundations/element.h"
#include "orvel-library/text/text_elem.h"

namespace orvel::library {

class SmallcapsElem : public ContentHeader {
 public:
  std::optional<bool> all;
  ContentValue body;

  static constexpr ElementInfo info{
      "smallcaps", "Small Capitals",
      "Displays text in small capitals.\n\n`#smallcaps[Hello]` sets its lower-case letters as "
      "small capitals.\n\n# Small-capital fonts\nBy default this uses the font's OpenType "
      "features `smcp` and, with `all`, `c2sc`. For a font without them, pick a small-capital "
      "font with a show-set rule: `#show smallcaps: set text(font: \"Latin Modern Roman "
      "Caps\")`. Small capitals are not synthesized from normal letters.\n\n# Small-capital "
      "headings\n`#show heading: smallcaps` sets every heading in small capitals.",
      "SmallcapsElem", "text/smallcaps"};
  static auto fields() {
    return FieldList{
        Settable<&SmallcapsElem::all>{
            "all",
            "Whether to turn uppercase letters into small capitals as well.\n\nUnless "
            "overridden by a show rule, this enables the `c2sc` OpenType feature.",
            [] { return false; }},
        Required<&SmallcapsElem::body>{"body", "The content to display in small capitals."},
    };
  }
};

extern template const ElementRecord& element_record<SmallcapsElem>();

// The mode the element's show rule sets: All when `all` resolves to true
// (own value, else the innermost set rule), Minuscules otherwise.
Smallcaps smallcaps_mode(const SmallcapsElem& elem, const StyleChain& chain);

}  // namespace orvel::library
