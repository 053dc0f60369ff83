// The footnote container and the footnote marker. The container: the place where a document's notes are listed
// when the export has no pages to put them at the bottom of (the HTML
// export appends one to every document it compiles).
#pragma once

#include "orvel-library/foundations/element.h"

namespace orvel::library {

class FootnoteContainer : public ContentHeader {
 public:
  static constexpr ElementInfo info{"footnote-container", "Footnote Container",
                                    "The list of a document's footnotes.", "FootnoteContainer",
                                    "model/footnote"};
  static auto fields() { return std::tuple{}; }
  static constexpr CapabilitySet kCapabilities{Capability::Locatable};
};
extern template const ElementRecord& element_record<FootnoteContainer>();

// Where a footnote's number stands in its entry; it shows as nothing of its
// own.
class FootnoteMarker : public ContentHeader {
 public:
  static constexpr ElementInfo info{"footnote-marker", "Footnote Marker",
                                    "The marker of a footnote entry.", "FootnoteMarker",
                                    "model/footnote"};
  static auto fields() { return std::tuple{}; }
};
extern template const ElementRecord& element_record<FootnoteMarker>();

}  // namespace orvel::library
