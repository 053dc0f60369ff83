#include <set>

#include "orvel-pdf/export_steps.h"

namespace orvel::pdf {

void register_named_destinations(ExportContext& ctx, PdfDocument& doc) {
  std::set<std::string> used;
  for (const ExportHeading& h : ctx.document->headings) {
    if (!h.label) continue;
    // The name is taken before the page is checked: a heading off the
    // exported pages still holds its label against later ones.
    if (!used.insert(*h.label).second) continue;
    // Without a position: the top-left corner of the first page.
    std::optional<XyzDestination> dest;
    if (h.position) {
      dest = position_destination(*h.position, ctx.page_index_map);
    } else if (!ctx.page_index_map.empty() && ctx.page_index_map[0]) {
      dest = XyzDestination{*ctx.page_index_map[0], 0, 0};
    }
    if (!dest) continue;
    doc.register_named_destination(*h.label, *dest);
    ctx.named_destinations[h.location] = NamedDestination{*h.label, *dest};
  }
}

}  // namespace orvel::pdf
