#include "orvel-pdf/document_to_pdf.h"

#include <cmath>
#include <memory>

#include "orvel-pdf/document.h"
#include "orvel-pdf/embed_attachments.h"
#include "orvel-pdf/error_diagnostics.h"
#include "orvel-pdf/export_steps.h"
#include "orvel-pdf/frame_drawing.h"
#include "orvel-pdf/tags/build_groups.h"
#include "orvel-pdf/tags/structure_build.h"
#include "orvel-pdf/tags/tag_drawing.h"
#include "orvel-utils/source_position.h"

namespace orvel::pdf {

library::SourceResult<std::string> document_to_pdf(const ExportDocument& document, const PdfExportOptions& options,
                                                   unsigned jobs) {
  // 1. The writer, with the settings the options imply.
  WriterSettings settings;
  settings.standards = options.standards;
  settings.version = options.version;
  settings.tagged = export_is_tagged(options);
  settings.pretty = options.pretty;
  settings.jobs = jobs;
  PdfDocument writer(settings);

  ExportContext ctx;
  ctx.document = &document;
  ctx.options = &options;
  ctx.writer = &writer;

  // 2. Which pages go out.
  build_page_index_map(ctx);
  // 3. Named destinations of labelled headings.
  register_named_destinations(ctx, writer);

  // 4. Tags. Only the explicit option conflicts with page ranges; tagging
  // that a standard implies alone builds no tag tree (the writer then
  // reports the missing tags).
  if (options.tagged && options.page_ranges) {
    return support::err(library::error_at(library::kDetachedSpan, "cannot enable tagged PDF and export a page range"));
  }
  std::optional<std::string> lang = document.info.lang;
  std::optional<std::string> region = document.info.region;
  std::unique_ptr<TagState> tags;
  if (options.tagged) {
    std::optional<TagLang> document_lang;
    if (lang) document_lang = tag_lang_of(*lang, region ? std::optional<std::string_view>(*region) : std::nullopt);
    TagTreeBuilder builder(options, document_lang);
    for (const ExportPage& page : document.pages) {
      LW_TRY_VOID(build_groups_in_frame(builder, page.frame));
    }
    LW_TRY_VOID(finish_tag_tree_build(builder));
    tags = std::make_unique<TagState>(std::move(builder));
    ctx.tags = tags.get();
  }

  // 5. Pages: each frame drawn, then its links.
  for (std::size_t i = 0; i < document.pages.size(); ++i) {
    if (!ctx.page_index_map[i]) continue;
    const ExportPage& page = document.pages[i];
    PageBoxes boxes = page_boxes_for(page);
    if (!std::isfinite(boxes.width) || !std::isfinite(boxes.height)) {
      return support::err(internal_error("invalid page size", utils::source_position("orvel-pdf/")));
    }
    PageSettings ps;
    ps.width = boxes.width;
    ps.height = boxes.height;
    ps.trim = boxes.trim;
    ps.label = page_label_for(page, i, ctx.skipped_pages);
    Surface surface = writer.start_page(ps);
    library::Sides<double> bleed{page.bleed_left, page.bleed_top, page.bleed_right, page.bleed_bottom};
    FrameContext fc = page_frame_context(*ctx.page_index_map[i], {page.width, page.height}, bleed);
    // An artifact open across the page break goes on here.
    auto resume = [&] { return tags && tags->top().artifact; };
    if (resume()) surface.start_artifact(tags->top().artifact->type, tags->top().artifact->bbox);
    auto drawn = draw_frame(fc, page.frame, bleed, page.fill, surface, ctx);
    if (!drawn.ok()) return support::err(std::move(drawn).error());
    if (resume()) surface.end_content_run();
    emit_link_annotations(fc, surface, ctx);
    writer.finish_page();
  }

  // 6. Embedded files.
  LW_TRY_VOID(embed_attachments(ctx, writer));
  // 7. The tag finish: the drawing replayed the whole recorded sequence.
  if (tags) {
    const TagTreeBuilder& t = tags->tree;
    if (tags->cursor + 1 != t.sequence.size() || tags->break_cursor != t.breaks.size() ||
        tags->split_cursor != t.logical_child_splits.size()) {
      return support::err(internal_error("tree traversal didn't complete properly", utils::source_position("orvel-pdf/")));
    }
    settle_figures(tags->tree);
    LW_TRY_VOID(finish_tables_and_grids(tags->tree));
    LW_TRY(StructureTree tree, build_structure_tree(*tags));
    if (tree.lang) {
      lang = std::string(tree.lang->lang.text());
      region.reset();
      if (tree.lang->region) region = std::string(tree.lang->region->text());
    }
    writer.set_structure_tree(std::move(tree.top));
  }
  // 8. The outline, also when empty.
  writer.set_outline(build_outline(ctx));
  // 9. Metadata.
  writer.set_metadata(build_pdf_metadata(ctx, lang, region));
  // 10. Finish.
  auto bytes = writer.finish();
  if (!bytes) return support::err(writer_error_to_diagnostics(ctx, bytes.error()));
  return std::move(bytes).value();
}

}  // namespace orvel::pdf
