/*
 * Holds one table of artifact kinds and derives from it the name lookups, the cast from a user
 * value and the list of accepted values. Names travel both ways: a string becomes a kind by
 * searching the table, and a kind becomes text by indexing it. The element itself is built around
 * a body, and a kind left unset stays unset in the element until it is read as `Other`.
 */
#include "orvel-library/pdf/artifact.h"

#include "orvel-library/foundations/element_glue.h"

namespace orvel::library {

namespace {

struct ArtifactKindText {
  std::string_view name;
  std::string_view debug;
  std::string_view docs;
};

// Rows are found by the numeric value of `ArtifactKind`, so their order must follow the enum.
// Swapping two rows would compile and silently swap their names.
constexpr std::array<ArtifactKindText, kArtifactKindCount> kArtifactKinds{{
    {"header", "Header", "Repeats on the top of each page."},
    {"footer", "Footer", "Repeats at the bottom of each page."},
    {"watermark", "Watermark", "Text or graphics in the back- or foreground of all pages."},
    {"page-number", "PageNumber", "Page numbers."},
    {"line-number", "LineNumber", "Line or paragraph numbers."},
    {"redaction", "Redaction",
     "Placeholders for areas in which there was content in another rendition\nof the document "
     "which has since been removed."},
    {"bates", "Bates", "Bates numbering."},
    {"page", "Page",
     "Not part of the document, but rather the page it is printed on. An\nexample would be cut "
     "marks or color bars."},
    {"pagination-other", "PaginationOther",
     "Artifacts arising from paginating the document not covered by other\nartifact types. This "
     "category generally applies if this artifact would\nnot appear in your document if it was a "
     "website instead. If your\nartifact is covered by other categories, prefer them over this."},
    {"layout", "Layout",
     "Purely cosmetric content or typographical flourishes not contributing to\nthe document's "
     "content."},
    {"background", "Background",
     "Background of a page or a graphical element. This artifact kind was\nadded in PDF 1.7. "
     "However, due to requirements in the PDF 1.7\nspecification that later specifications "
     "lifted, Orvel only uses this\nartifact type in PDF 2.0. If you use it in a PDF 1.7 or "
     "earlier, Orvel\nwill use the `{\"other\"}` type instead."},
    {"other", "Other", "Other artifacts."},
}};

}  // namespace

// Indexes without a range check, so `kind` must be one of the real enumerators.
std::string_view artifact_kind_name(ArtifactKind kind) {
  return kArtifactKinds[static_cast<size_t>(kind)].name;
}

std::string_view artifact_kind_debug_name(ArtifactKind kind) {
  return kArtifactKinds[static_cast<size_t>(kind)].debug;
}

// The inverse of `artifact_kind_name`: the row's index is the kind, so "page-number" in the fourth
// row gives the kind of value 3. The match is exact, and an unknown name gives nothing.
std::optional<ArtifactKind> artifact_kind_from_name(std::string_view name) {
  for (size_t i = 0; i < kArtifactKinds.size(); ++i)
    if (kArtifactKinds[i].name == name) return static_cast<ArtifactKind>(i);
  return std::nullopt;
}

CastInfo artifact_kind_cast_info() {
  std::vector<CastInfo> members;
  members.reserve(kArtifactKinds.size());
  for (const auto& k : kArtifactKinds)
    members.push_back(CastInfo::value(Value::str(Str(k.name)), k.docs));
  return CastInfo::union_of(std::move(members));
}

// Strings that match no row and values that aren't strings end in the same mismatch error.
HintedResult<ArtifactKind> Cast<ArtifactKind>::cast(Value v) {
  if (v.is(ValueKind::Str))
    if (auto kind = artifact_kind_from_name(v.as_str().view())) return *kind;
  return support::err(cast_mismatch_error(describe(), v));
}

template const ElementRecord& element_record<ArtifactElem>();

Value artifact_content(std::optional<ArtifactKind> kind, Value body) {
  // Taken before the body is moved into the element, then set on the new content so that errors
  // still point at the body.
  const SpanBits span = body.span();
  ArtifactElem e;
  e.kind = kind;
  e.body.v = std::move(body);
  Value out = make_content(std::move(e));
  out.set_span(span);
  return out;
}

ArtifactKind artifact_kind_or_other(const ArtifactElem& elem) {
  return elem.kind.value_or(ArtifactKind::Other);
}

}  // namespace orvel::library
