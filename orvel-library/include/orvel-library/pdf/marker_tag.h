// The internal marker element of tagged PDF: the paged show rules of lists,
// term lists, footnotes, outlines and bibliographies wrap parts of their
// output in it, so that the structure tree can tell a list item's label
// from its body, a footnote's mark from its text, and so on.
//
// Contract: the marker stands in no scope, cannot be made from the
// language, and a set rule on it yields no style. Its kind is not a field:
// only native code sets it, and always does. Like the artifact it is
// `Tagged` and shows its body unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "orvel-library/foundations/element.h"

namespace orvel::library {

struct PdfMarkerTagKind {
  // The ordinals are stable: hashing reads them.
  enum class Variant : uint8_t {
    OutlineBody,
    Bibliography,
    BibEntry,
    ListItemLabel,
    ListItemBody,
    TermsItemLabel,
    TermsItemBody,
    Label,
  };
  Variant variant = Variant::Label;
  // Bibliography only: the references are laid out as a grid of prefix
  // and body cells.
  bool grid = false;

  static constexpr PdfMarkerTagKind of(Variant v) { return {v, false}; }
  static constexpr PdfMarkerTagKind bibliography(bool grid) { return {Variant::Bibliography, grid}; }
  friend bool operator==(const PdfMarkerTagKind&, const PdfMarkerTagKind&) = default;
};

// `ListItemBody`, `Bibliography(true)`, ...
std::string pdf_marker_tag_kind_debug(PdfMarkerTagKind kind);

class PdfMarkerTag : public ContentHeader {
 public:
  ContentValue body;
  PdfMarkerTagKind kind;

  static constexpr ElementInfo info{"pdf-marker-tag", "Pdf Marker Tag",
                                    "Used to delimit content for tagged PDF.", "PdfMarkerTag",
                                    "pdf/accessibility"};
  static auto fields() { return FieldList{Required<&PdfMarkerTag::body>{"body", ""}}; }
  static constexpr CapabilitySet kCapabilities{Capability::Tagged};
  // "cannot be constructed manually".
  static SourceResult<Value> construct(EngineContext& engine, Args& args);
  // An empty style list; no argument is read.
  static SourceResult<Styles> set(EngineContext& engine, Args& args);
  static void hash(const ContentHeader& c, DynHasher& h);
  static std::string debug(const ContentHeader& c);
};

extern template const ElementRecord& element_record<PdfMarkerTag>();

// A marker around `body` (no label, no location), spanning the body.
Value pdf_marker_tag(PdfMarkerTagKind kind, Value body);

inline Value pdf_marker_outline_body(Value body) {
  return pdf_marker_tag(PdfMarkerTagKind::of(PdfMarkerTagKind::Variant::OutlineBody), std::move(body));
}
inline Value pdf_marker_bibliography(bool grid, Value body) {
  return pdf_marker_tag(PdfMarkerTagKind::bibliography(grid), std::move(body));
}
inline Value pdf_marker_bib_entry(Value body) {
  return pdf_marker_tag(PdfMarkerTagKind::of(PdfMarkerTagKind::Variant::BibEntry), std::move(body));
}
inline Value pdf_marker_list_item_label(Value body) {
  return pdf_marker_tag(PdfMarkerTagKind::of(PdfMarkerTagKind::Variant::ListItemLabel), std::move(body));
}
inline Value pdf_marker_list_item_body(Value body) {
  return pdf_marker_tag(PdfMarkerTagKind::of(PdfMarkerTagKind::Variant::ListItemBody), std::move(body));
}
inline Value pdf_marker_terms_item_label(Value body) {
  return pdf_marker_tag(PdfMarkerTagKind::of(PdfMarkerTagKind::Variant::TermsItemLabel), std::move(body));
}
inline Value pdf_marker_terms_item_body(Value body) {
  return pdf_marker_tag(PdfMarkerTagKind::of(PdfMarkerTagKind::Variant::TermsItemBody), std::move(body));
}
inline Value pdf_marker_label(Value body) {
  return pdf_marker_tag(PdfMarkerTagKind::of(PdfMarkerTagKind::Variant::Label), std::move(body));
}

}  // namespace orvel::library
