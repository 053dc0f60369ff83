// The build pass of the tag tree: one walk over every page frame before
// anything is drawn, opening a group for each tagged element at its start
// tag, repairing start and end tags that overlap instead of nesting, and
// recording the group current after every tagged tag item.
//
// Contract: call `build_groups_in_frame` on each page's frame in page
// order, then `finish_tag_tree_build` once. An error from either ends the
// export; accessibility errors that let the walk go on (empty heading
// titles) are collected in the builder's `errors` instead. Without
// PDF/UA-1 the repairs split text attributes, artifacts, spans, links,
// references, inline code and paragraphs wherever needed; with it only
// text attributes, artifacts, spans, strong and emphasis.
#pragma once

#include <cstdint>
#include <optional>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/frame.h"
#include "orvel-pdf/tags/tag_tree.h"

namespace orvel::pdf {

library::SourceResult<void> build_groups_in_frame(TagTreeBuilder& builder, const library::Frame& frame);

// The post-walk checks and the resolution of logical parents.
library::SourceResult<void> finish_tag_tree_build(TagTreeBuilder& builder);

// For a start tag: opens the element's group, or none, and appends the
// current group to the sequence.
TagGroupId open_element_group(TagTreeBuilder& builder, const library::Value& elem, library::SpanBits span);

// For an end tag.
library::SourceResult<void> close_element_group(TagTreeBuilder& builder, const library::Location& location);

enum class BreakClass : std::uint8_t { Unbreakable, Breakable, Weak };
struct Breakability {
  BreakClass cls = BreakClass::Unbreakable;
  std::uint8_t level = 0;
  friend bool operator==(const Breakability&, const Breakability&) = default;
};
Breakability breakability_of(TagGroupKind kind, const TagPayload& payload, const TagTable& tags);

// Appends the group and an open entry for the element (which must carry a
// location); the parent is the current group. The located form also files
// the location, the paragraph form sets omit-when-empty.
TagGroupId push_element_group(TagTreeBuilder& builder, const library::Value& elem, library::SpanBits span,
                              TagGroupKind kind, TagPayload payload);
TagGroupId push_located_group(TagTreeBuilder& builder, const library::Value& elem, library::SpanBits span,
                              TagGroupKind kind, TagPayload payload);
TagGroupId push_paragraph_group(TagTreeBuilder& builder, const library::Value& elem, library::SpanBits span,
                                TagGroupKind kind, TagPayload payload);

// A continuation of `group`: same kind, payload and span, no children,
// omit-when-empty. Only artifact, link, paragraph, text attribute and
// prepared-tag groups continue; a prepared tag is copied into a new slot.
TagGroupId continue_group(TagTreeBuilder& builder, TagGroupId group, std::optional<TagGroupId> parent);

// The repairs for the entry at `index` that ends while entries above it
// are open; `parent` is the ending group's parent. Both return the new
// current group.
TagGroupId break_open_groups(TagTreeBuilder& builder, std::optional<TagGroupId> parent, std::size_t index);
TagGroupId lift_open_groups(TagTreeBuilder& builder, std::optional<TagGroupId> parent, std::size_t index);

// Whether the content is or holds a context expression, through its
// fields, nested content, arrays and dictionaries.
bool contains_context_expression(const library::Value& content);

}  // namespace orvel::pdf
