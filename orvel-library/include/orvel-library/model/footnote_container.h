// The two internal elements of footnotes that only the HTML export places:
// the footnote container, where a document's notes are listed when the
// export has no pages to put them at the bottom of (the HTML export appends
// one to every document it compiles), and the footnote marker, left after
// each footnote mark to show that the default footnote rule was used.
//
// Neither carries data or has a name in the language: constructing one
// takes no arguments, a set rule gives no styles, and every instance of
// one hashes alike. Both are located, so their rules can ask where they
// stand.
#pragma once

#include <string>

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class FootnoteContainer : public ContentHeader {
 public:
  static constexpr ElementInfo info{"footnote-container", "Footnote Container",
                                    "The list of a document's footnotes.", "FootnoteContainer",
                                    "model/footnote"};
  static auto fields() { return FieldList{}; }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
  static std::string debug(const ContentHeader&) { return "FootnoteContainer"; }
};
extern template const ElementRecord& element_record<FootnoteContainer>();

class FootnoteMarker : public ContentHeader {
 public:
  static constexpr ElementInfo info{"footnote-marker", "Footnote Marker",
                                    "The marker of a footnote shown by the default rule.",
                                    "FootnoteMarker", "model/footnote"};
  static auto fields() { return FieldList{}; }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
  static std::string debug(const ContentHeader&) { return "FootnoteMarker"; }
};
extern template const ElementRecord& element_record<FootnoteMarker>();

}  // namespace orvel::library
