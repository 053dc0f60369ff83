// Drawing laid-out frames on the writer's surfaces: the walk over a frame
// tree with its stack of transform states, and the per-page state that the
// item converters share (the link areas collected for the annotations).
//
// Lengths in engine units (127 per point) until they reach the writer,
// which takes points. The walk draws depth first, in item order; the first
// item that fails ends it with that item's diagnostics.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "orvel-library/foundations/diag.h"
#include "orvel-library/layout/frame.h"
#include "orvel-library/layout/sides.h"
#include "orvel-pdf/document.h"
#include "orvel-pdf/export_context.h"

namespace orvel::pdf {

struct DrawState {
  // From the current frame's coordinates to the surface.
  library::Transform transform;
  // The transform and size of the nearest enclosing hard frame (or the
  // first state's): parent-placed paints fill that box.
  library::Transform container_transform;
  library::Size container_size;
};

// One link annotation to be: its rectangles in points, top-down.
struct LinkPart {
  std::vector<Rect> rects;
  LinkAnnotation::Kind kind = LinkAnnotation::Uri;
  std::string text;
  XyzDestination dest;
  std::optional<std::string> alt;
  std::optional<std::uint64_t> span;
  // Tagged: the annotation slot the structure tree names it by.
  std::optional<std::uint32_t> slot;
  std::optional<std::uint32_t> group;  // the link group, tagged exports only
};

struct FrameContext {
  std::optional<std::uint32_t> page;  // none for a tiling
  // Never empty while drawing: the caller pushes the first state.
  std::vector<DrawState> states;
  std::vector<LinkPart> links;

  const DrawState& top() const { return states.back(); }
};

// The first state of a page: the frame's size plus its bleed.
FrameContext page_frame_context(std::uint32_t page, library::Size size, const library::Sides<double>& bleed);

library::SourceResult<void> draw_frame(FrameContext& fc, const library::Frame& frame,
                                       const library::Sides<double>& sides, const std::optional<library::Paint>& fill,
                                       Surface& surface, ExportContext& ctx);

// The page's link parts as annotations, in the order they were collected.
void emit_link_annotations(const FrameContext& fc, Surface& surface, ExportContext& ctx);

// The writer's transform: translations in points.
Transform to_writer_transform(const library::Transform& t);
// The point mapped through `t`, each product that is not finite counting
// as 0.
library::Point map_point(const library::Transform& t, library::Point p);
// m × t, each product that is not finite counting as 0 and a NaN sum as 0:
// a degenerate transform never brings "inf" or "nan" into a content stream.
library::Transform finite_concat(const library::Transform& m, const library::Transform& t);

}  // namespace orvel::pdf
