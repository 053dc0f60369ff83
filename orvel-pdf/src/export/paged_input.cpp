/*
 * Copies what the PDF export needs from a laid-out library document into plain export structs:
 * pages, headings, attachments and document info. export_document_from_paged walks the pages and
 * asks the introspector for heading and attach elements; either part is skipped when the document
 * lacks its source. Headings and attachments keep the order the query returns. Later steps such as
 * the page map, the outline and the date read the resulting ExportDocument.
 */
#include "orvel-pdf/paged_input.h"

#include "orvel-library/model/heading.h"
#include "orvel-library/model/plain_text.h"
#include "orvel-library/pdf/attach.h"
#include "orvel-utils/pico.h"

namespace orvel::pdf {

namespace {

// A function numbering keeps only the flag, and page_label_for then treats the page like one
// without a numbering.
PageNumbering page_numbering(const library::Numbering& n) {
  PageNumbering out;
  if (!n.is_pattern()) {
    out.is_function = true;
    return out;
  }
  // A kind without a shorthand character becomes '?', which apply_page_numbering refuses with
  // nullopt.
  const library::NumberingPattern& p = n.as_pattern();
  for (const library::NumberingPiece& piece : p.pieces)
    out.pieces.push_back(
        {piece.prefix.str(), library::numbering_kind_shorthand(piece.kind).value_or(U'?')});
  out.suffix = p.suffix.str();
  return out;
}

ExportPage export_page(const library::Page& page) {
  ExportPage out;
  // This size is without the bleed; page_boxes_for adds the four bleed values to it later.
  out.width = page.frame.size.x;
  out.height = page.frame.size.y;
  out.frame = page.frame;
  // custom is dereferenced, so it may be read only when the fill is not auto. Otherwise out.fill
  // keeps its default.
  if (!page.fill.is_auto()) out.fill = *page.fill.custom;
  out.bleed_left = page.bleed.left;
  out.bleed_top = page.bleed.top;
  out.bleed_right = page.bleed.right;
  out.bleed_bottom = page.bleed.bottom;
  if (page.numbering) out.numbering = page_numbering(*page.numbering);
  out.number = page.number;
  return out;
}

std::optional<ExportHeading> export_heading(const library::Introspector& introspector,
                                            const library::Value& content) {
  const library::ContentRef c = content.as_content();
  // The location is the key for named destinations and for the position lookup below, so a heading
  // without one is dropped.
  if (!c.header->location) return std::nullopt;
  const auto& h = static_cast<const library::HeadingElem&>(*c.header);
  ExportHeading out;
  out.location = c.header->location->hash;
  // The level is resolved against an empty style chain, so surrounding styles play no part in it.
  library::Styles none;
  out.level = library::heading_resolved_level(h, library::StyleChain(none));
  // Auto leaves bookmarked unset, and the outline step then goes by outlined.
  if (h.bookmarked && !h.bookmarked->is_auto()) out.bookmarked = *h.bookmarked->custom;
  out.outlined = h.outlined;
  library::content_plain_text(h.body.v, out.body_text);
  if (h.numbers) out.number_text = h.numbers->str();
  if (c.header->label)
    out.label = std::string(utils::resolve_pico_string(utils::PicoString::from_id(*c.header->label))
                                .as_str());
  library::PositionAnswer at = introspector.position(*c.header->location);
  // An answer of another type leaves the position unset, and the outline and destination steps
  // then use the start of the first page.
  if (const auto* paged = std::get_if<library::PagedPosition>(&at))
    out.position = PagedPosition{paged->page, paged->x, paged->y};
  return out;
}

ExportAttachment export_attachment(const library::Value& content) {
  const library::ContentRef c = content.as_content();
  // The cast below does not check the type, so this has to hold first.
  support::expect(c.elem == &library::element_record<library::AttachElem>(), "an attach query finds attach elements");
  const auto& a = static_cast<const library::AttachElem&>(*c.header);
  ExportAttachment out;
  out.name = a.path.derived.str();
  out.data = a.data.bytes;
  // Realization leaves no field unset; one that is reads as its default, none.
  if (a.relationship) out.relationship = a.relationship->v;
  // The field can be unset, or set to none; both leave mime_type empty.
  if (a.mime_type && a.mime_type->v) out.mime_type = a.mime_type->v->str();
  if (a.description && a.description->v) out.description = a.description->v->str();
  out.span = content.span();
  return out;
}

}  // namespace

ExportDocument export_document_from_paged(const library::PagedDocument& document) {
  ExportDocument out;
  if (document.pages)
    for (const library::Page& page : *document.pages) out.pages.push_back(export_page(page));

  if (document.introspector) {
    library::Selector headings =
        library::Selector::elem(&library::element_record<library::HeadingElem>());
    for (const library::Value& content : document.introspector->query(headings))
      if (auto h = export_heading(*document.introspector, content)) out.headings.push_back(*h);
    library::Selector attachments = library::Selector::elem(&library::element_record<library::AttachElem>());
    for (const library::Value& content : document.introspector->query(attachments))
      out.attachments.push_back(export_attachment(content));
  }

  const library::DocumentInfo& info = document.info;
  if (info.title) out.info.title = info.title->str();
  if (info.description) out.info.description = info.description->str();
  for (const library::Str& a : info.author) out.info.authors.push_back(a.str());
  for (const library::Str& k : info.keywords) out.info.keywords.push_back(k.str());
  using Kind = library::DocumentInfo::DateKind;
  out.info.date_kind = info.date_kind == Kind::Auto   ? DocumentInfo::AutoDate
                       : info.date_kind == Kind::None ? DocumentInfo::NoDate
                                                      : DocumentInfo::GivenDate;
  // Copied for each date kind, but pdf_date_from_datetime reads it only for GivenDate.
  out.info.date = info.date;
  if (info.locale) {
    out.info.lang = std::string(info.locale->lang.text());
    if (info.locale->region) out.info.region = std::string(info.locale->region->text());
  }
  return out;
}

}  // namespace orvel::pdf
