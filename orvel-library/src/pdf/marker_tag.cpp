/*
 * Wraps a body in an element that carries a marker kind for PDF tagging. `pdf_marker_tag` builds
 * it from C++, while the user-facing constructor refuses and the set rule yields no styles. The
 * `grid` flag counts for the `Bibliography` variant alone, in hashing and in debug output alike.
 */
#include "orvel-library/pdf/marker_tag.h"

#include <array>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/introspection/tag.h"

namespace orvel::library {

namespace {

// Indexed by the variant's value, so the order must follow the `Variant` enum.
constexpr std::array<std::string_view, 8> kVariantNames{
    "OutlineBody",   "Bibliography",   "BibEntry",      "ListItemLabel",
    "ListItemBody",  "TermsItemLabel", "TermsItemBody", "Label"};

}  // namespace

// A bibliography shows its flag, as in "Bibliography(true)"; other variants print the bare name.
std::string pdf_marker_tag_kind_debug(PdfMarkerTagKind kind) {
  std::string out(kVariantNames[static_cast<size_t>(kind.variant)]);
  if (kind.variant == PdfMarkerTagKind::Variant::Bibliography)
    out += kind.grid ? "(true)" : "(false)";
  return out;
}

SourceResult<Value> PdfMarkerTag::construct(EngineContext& engine, Args& args) {
  return cannot_construct(engine, args);
}

SourceResult<Styles> PdfMarkerTag::set(EngineContext&, Args&) { return Styles{}; }

void PdfMarkerTag::hash(const ContentHeader& c, DynHasher& h) {
  const auto& m = static_cast<const PdfMarkerTag&>(c);
  hash_content_dyn(h, m.body.v.as_content());
  h.write_u8(static_cast<uint8_t>(m.kind.variant));
  // Two list item tags that differ just in `grid` therefore hash the same, as the flag has no
  // meaning there.
  if (m.kind.variant == PdfMarkerTagKind::Variant::Bibliography) h.write_u8(m.kind.grid ? 1 : 0);
}

std::string PdfMarkerTag::debug(const ContentHeader& c) {
  const auto& m = static_cast<const PdfMarkerTag&>(c);
  std::string out = "PdfMarkerTag { body: ";
  out += FieldType<ContentValue>::debug(m.body);
  out += ", kind: ";
  out += pdf_marker_tag_kind_debug(m.kind);
  return out + " }";
}

template const ElementRecord& element_record<PdfMarkerTag>();

Value pdf_marker_tag(PdfMarkerTagKind kind, Value body) {
  // Read before the body is moved away, then given to the wrapper.
  const SpanBits span = body.span();
  PdfMarkerTag e;
  e.kind = kind;
  e.body.v = std::move(body);
  Value out = make_content(std::move(e));
  out.set_span(span);
  return out;
}

}  // namespace orvel::library
