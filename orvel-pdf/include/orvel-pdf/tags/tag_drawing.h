// The tag tree while the pages are drawn: the replay of the group sequence
// that the build pass recorded, the closing of groups into the parents they
// belong to (logical parents, lists, outlines, figures, table and grid
// cells), the language and text attributes of drawn text, and the
// registration of drawn content and link annotations in their groups.
//
// Contract: the drawing calls these in frame order, at the same tag items
// and logical-child groups the build pass walked, so the three cursors
// advance in step with the recorded sequence, breaks and splits. Content
// drawn while an artifact is open is artifact content and is registered
// nowhere. Accessibility errors found while drawing go to the tree's
// error list; broken invariants are internal errors.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/frame_item.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/tags/tag_tree.h"
#include "orvel-utils/hash.h"

namespace orvel::pdf {

struct TagState {
  explicit TagState(TagTreeBuilder built);

  TagTreeBuilder tree;
  std::size_t cursor = 0;  // into tree.sequence
  std::size_t break_cursor = 0;
  std::size_t split_cursor = 0;
  std::vector<TagDrawContext> contexts;  // the bottom one lives for the export
  // One per tagged link annotation, filled when its page is finished.
  std::vector<std::optional<AnnotationRef>> annotation_slots;

  TagDrawContext& top() { return contexts.back(); }
  TagGroupId current() const { return tree.sequence[cursor]; }
};

// Where artifacts are drawn: background artifacts carry the page's box
// only under PDF 1.7.
struct ArtifactPlace {
  PdfVersion version = PdfVersion::Pdf17;
  std::optional<Rect> page_box;  // none in a tiling
};

// A start or end tag item whose tagged flag is set.
library::SourceResult<void> replay_tag_item(TagState& state, Surface& surface, bool start,
                                            const ArtifactPlace& place);

// Around the drawing of a group that names a logical parent.
void enter_logical_subtree(TagState& state, Surface& surface, const ArtifactPlace& place);
library::SourceResult<void> leave_logical_subtree(TagState& state, Surface& surface);

// Ends the group while drawing and attaches it where it belongs; returns
// its parent.
library::SourceResult<TagGroupId> close_group(TagState& state, Surface& surface, TagGroupId group);

// One recorded overlap repair: closes `close` groups from `from` upwards,
// then reopens the chain of `open` groups ending at `to`.
library::SourceResult<void> enter_group_chain(TagState& state, Surface& surface, TagGroupId from, TagGroupId to,
                                              const BreakRecord& record, const ArtifactPlace& place);

// For a text run about to be drawn: starts its span and registers it in
// the current group, unless an artifact is open (then nothing, and none).
std::optional<ContentId> start_text_span(TagState& state, Surface& surface, const library::TextItem& text,
                                         const utils::Hash128& font_key);

// For a picture about to be drawn: starts its run and registers it in the
// current group, unless an artifact is open (then nothing, and none). An
// image group without alternative text of its own takes `alt`, the one in
// force where the picture was laid out.
std::optional<ContentId> start_image_run(TagState& state, Surface& surface, const std::optional<std::string>& alt);

// The attributes the open text-attribute groups give a run in a font of
// `size` points; a decoration conflict under PDF/UA-1 goes to `errors`.
// A script's unset shift and size come from `font`'s own script metrics,
// or, without them (or without a font), 0.5 / -0.2 and 0.6 of the size.
TextAttributes derive_text_attributes(const TagTreeBuilder& tree,
                                      const std::vector<std::pair<TagGroupId, TextAttributeKind>>& stack,
                                      double size_pt, const library::Font* font, library::DiagList& errors);

// Under PDF/UA-1: widens the innermost box being collected by the points
// (absolute units, page space) of content drawn on `page`.
void widen_bbox(TagState& state, std::uint32_t page, std::span<const library::Point> points);

// Unites a box collected below a group with the enclosing one; content on
// two pages leaves no box.
void merge_bbox(BBoxAccumulator& into, const BBoxAccumulator& from);

// The box in points, when it lies on one page.
std::optional<StructureBBox> bbox_to_writer_rect(const BBoxAccumulator& box);

// The link group the current group lies in, if any.
std::optional<TagGroupId> enclosing_link_group(const TagState& state);

// "en", "en-GB".
std::string tag_lang_text(const TagLang& lang);
TagLang tag_lang_of(std::string_view lang, std::optional<std::string_view> region);

}  // namespace orvel::pdf
