/*
 * Turns link items into PDF link annotations in two steps. While a frame is drawn, collect_link
 * resolves the target, maps the area to points on the surface and stores a part in the frame
 * context; emit_link_annotations then adds the annotations to the surface. In a tagged export the
 * tag tree must refer to an annotation that does not exist yet, so collecting reserves a slot in
 * the tag state and emitting fills it. Emission therefore has to follow collection, and happen
 * once per context.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "orvel-pdf/error_diagnostics.h"
#include "orvel-pdf/export_steps.h"
#include "orvel-pdf/item_drawing.h"
#include "orvel-pdf/number.h"
#include "orvel-library/model/link.h"
#include "orvel-pdf/standards.h"
#include "orvel-pdf/tags/tag_drawing.h"
#include "orvel-utils/source_position.h"
#include "support/expect.h"

namespace orvel::pdf {

namespace {

// The position of a located element, as the document knows it: a
// heading's; an unknown one is the top of page 1.
PagedPosition location_position(const ExportContext& ctx, const library::Location& loc) {
  for (const ExportHeading& h : ctx.document->headings) {
    if (h.location == loc.hash && h.position) return *h.position;
  }
  return PagedPosition{1, 0, 0};
}

}  // namespace

// Returning success without storing a part is normal, for a refused URL or a page that is not
// exported; the drawing goes on.
library::SourceResult<void> collect_link(FrameContext& fc, const library::LinkItem& link, ExportContext& ctx) {
  LinkPart part;
  const library::Destination& d = link.dest;
  switch (d.kind) {
    case library::Destination::Kind::Url:
      // A script or data URL would run in a reader that follows it; the
      // area stays, unlinked.
      if (!library::link_url_is_safe(d.url.view())) return {};
      part.kind = LinkAnnotation::Uri;
      part.text = std::string(std::string_view(d.url));
      break;
    case library::Destination::Kind::Position:
    case library::Destination::Kind::Location: {
      if (d.kind == library::Destination::Kind::Location) {
        auto named = ctx.named_destinations.find(d.location.hash);
        if (named != ctx.named_destinations.end()) {
          // The name is enough: the break below leaves the switch, so no position is worked out.
          part.kind = LinkAnnotation::Named;
          part.text = named->second.name;
          break;
        }
      }
      PagedPosition pos = d.kind == library::Destination::Kind::Position
                              ? PagedPosition{d.page, d.point.x, d.point.y}
                              : location_position(ctx, d.location);
      std::optional<XyzDestination> dest = position_destination(pos, ctx.page_index_map);
      // A page left out of the export takes its links with it.
      if (!dest) return {};
      part.kind = LinkAnnotation::Position;
      part.dest = *dest;
      break;
    }
  }

  const library::Transform& t = fc.top().transform;
  // Starting from reversed extremes lets the first corner set all four edges. An area of 10 x 4
  // under the quarter turn (x, y) -> (-y, x) ends as x from -4 to 0 and y from 0 to 10.
  float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
  for (library::Point corner : {library::Point{0, 0}, library::Point{link.area.x, 0}, library::Point{0, link.area.y},
                                library::Point{link.area.x, link.area.y}}) {
    library::Point p = map_point(t, corner);
    float px = narrow_to_f32(p.x / kUnitsPerPoint), py = narrow_to_f32(p.y / kUnitsPerPoint);
    x0 = std::min(x0, px);
    y0 = std::min(y0, py);
    x1 = std::max(x1, px);
    y1 = std::max(y1, py);
  }
  // The differences are tested too: edges at -3e38 and 3e38 are finite floats, yet the width
  // between them overflows.
  support::expect(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1) &&
                      x1 - x0 < FLT_MAX && y1 - y0 < FLT_MAX,
                  "a link area maps to a finite rectangle");
  const Rect rect{x0, y0, x1, y1};
  part.rects.push_back(rect);
  if (!ctx.tags || ctx.inside_tiling) {
    // Inside a tile the part is dropped with the tile's context; PDF/UA-1
    // wants every link reachable, which a pattern's cannot be.
    if (ctx.inside_tiling && ctx.options->standards.ua1) {
      library::HintedMessage m = library::hinted(
          library::Str(std::string(kPdfUa1Name) + " error: PDF artifacts may not contain links"),
          library::Str("a link was used within a tiling"));
      m.push_back(library::Str("references, citations, and footnotes are also considered links in PDF"));
      return support::err(library::hinted_error_at(library::kDetachedSpan, std::move(m)));
    }
    // Untagged: every area is an annotation of its own.
    fc.links.push_back(std::move(part));
    return {};
  }
  TagState& tags = *ctx.tags;
  // A tagged link needs a place in the tree, so a link item outside a link group is an internal
  // error.
  const std::optional<TagGroupId> group = enclosing_link_group(tags);
  if (!group) return support::err(internal_error("expected link ancestor in logical tree", utils::source_position("orvel-pdf/")));
  part.group = *group;
  const TagGroup& link_group = tags.tree.groups.get(*group);
  part.span = link_group.span;
  // The cast below holds only for this kind; other groups found here leave the part without
  // alternative text.
  if (link_group.kind == TagGroupKind::Link) {
    const auto& marker = static_cast<const library::LinkMarker&>(*link_group.payload.element.as_content().header);
    if (marker.alt) part.alt = std::string(marker.alt->view());
  }
  const bool ua1 = ctx.options->standards.ua1;
  if (tags.top().artifact) {
    if (ua1) {
      return support::err(library::hinted_error_at(
          *part.span, library::hinted(library::Str(std::string(kPdfUa1Name) + " error: PDF artifacts may not contain links"),
                                      library::Str("references, citations, and footnotes are also considered links in PDF"))));
    }
    // The part has a group but no slot, so it is emitted as an untagged annotation.
    fc.links.push_back(std::move(part));
    return {};
  }
  if (ua1) {
    // Every area of one link on a page is one annotation.
    for (auto it = fc.links.rbegin(); it != fc.links.rend(); ++it) {
      if (it->group == group && it->slot) {
        // Parts without a slot do not match. The rectangle joins the earlier part, which is then
        // emitted with one quadrilateral for each area.
        it->rects.push_back(rect);
        return {};
      }
    }
  }
  // The size before the append is the index of the new entry: with 3 slots taken, this one is
  // number 3. The tree's child and the part carry the same number, which ties them together at
  // emission.
  part.slot = static_cast<std::uint32_t>(tags.annotation_slots.size());
  tags.annotation_slots.emplace_back();
  tags.tree.groups.get(*group).children.push_back(TagChild::of_annotation(*part.slot));
  fc.links.push_back(std::move(part));
  return {};
}

void emit_link_annotations(const FrameContext& fc, Surface& surface, ExportContext& ctx) {
  for (const LinkPart& part : fc.links) {
    LinkAnnotation a;
    a.kind = part.kind;
    a.text = part.text;
    a.dest = part.dest;
    a.alt = part.alt;
    a.span = part.span;
    a.tagged = part.slot.has_value();
    if (part.rects.size() == 1) {
      a.rect = part.rects.front();
    } else {
      // Areas {0, 0, 10, 5} and {0, 6, 4, 11} join to {0, 0, 10, 11}.
      Rect r{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
      for (const Rect& q : part.rects) {
        r = {std::min(r.x0, q.x0), std::min(r.y0, q.y0), std::max(r.x1, q.x1), std::max(r.y1, q.y1)};
      }
      // Readers test quadrilaterals against the rectangle: keep every edge inside.
      a.rect = {r.x0 - 0.001f, r.y0 - 0.001f, r.x1 + 0.001f, r.y1 + 0.001f};
      a.quads = part.rects;
    }
    const AnnotationRef ref = surface.add_link(std::move(a));
    if (part.slot) {
      support::expect(ctx.tags && !ctx.tags->annotation_slots[*part.slot], "annotation to be uninitialized");
      ctx.tags->annotation_slots[*part.slot] = ref;
    }
  }
}

}  // namespace orvel::pdf
