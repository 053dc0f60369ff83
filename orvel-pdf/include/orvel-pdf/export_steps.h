// The document-wide steps of an export: which pages go out, their boxes and
// labels, the PDF date, the metadata, named destinations and the outline.
#pragma once

#include <optional>
#include <vector>

#include "orvel-pdf/document.h"
#include "orvel-pdf/export_context.h"

namespace orvel::pdf {

// Fills the context's page index map and count of left-out pages.
void build_page_index_map(ExportContext& ctx);

struct PageBoxes {
  float width = 0, height = 0;  // points, at least 3 each; may be infinite
  std::optional<Rect> trim;
};
PageBoxes page_boxes_for(const ExportPage& page);

std::optional<PageLabel> page_label_for(const ExportPage& page, std::size_t index,
                                        std::size_t skipped_pages);

std::optional<PdfDate> pdf_date_from_datetime(const DocumentInfo& info, const PdfExportOptions& options);

// `lang` and `region` are those at the root of the tag tree.
Metadata build_pdf_metadata(const ExportContext& ctx, const std::optional<std::string>& lang,
                            const std::optional<std::string>& region);

std::optional<XyzDestination> position_destination(const PagedPosition& pos, const PageIndexMap& map);

// Registers a named destination for each first use of a heading label.
void register_named_destinations(ExportContext& ctx, PdfDocument& doc);

std::vector<OutlineEntry> build_outline(const ExportContext& ctx);

}  // namespace orvel::pdf
