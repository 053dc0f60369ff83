/*
 * Walks a laid-out frame and hands its items to the drawing function for their kind, carrying the
 * position in a stack of states inside the frame context. draw_frame pushes and shifts states,
 * draw_item dispatches, and a group item comes back into draw_frame through draw_group, so nesting
 * is plain recursion. The state stack must be back at its starting depth on return, on failure as
 * well, since the caller goes on using it.
 */
#include <cmath>

#include "orvel-pdf/frame_drawing.h"
#include "orvel-pdf/image_drawing.h"
#include "orvel-pdf/item_drawing.h"
#include "orvel-pdf/number.h"
#include "orvel-pdf/tags/tag_drawing.h"

namespace orvel::pdf {

using LTransform = library::Transform;

namespace {

// An infinite or NaN product counts as 0, so an infinite offset times a zero coefficient adds
// nothing instead of turning the whole sum into NaN.
double finite_product(double a, double b) {
  double p = a * b;
  return std::isfinite(p) ? p : 0.0;
}

// transform := transform × t.
void pre_concat(DrawState& s, const LTransform& t) { s.transform = finite_concat(s.transform, t); }

// The clip curve mapped onto the surface, when it bounds anything.
std::optional<Path> clip_path(const library::Curve& curve, const LTransform& t) {
  if (!curve_is_drawable(curve)) return std::nullopt;
  library::Curve mapped = curve;
  // All points of an item are mapped, in a copy. One that is infinite afterwards, say from an
  // overflowing sum, gives up the whole clip, and draw_group then draws unclipped.
  for (auto& item : mapped.items) {
    for (auto& p : item.p) {
      p = map_point(t, p);
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    }
  }
  Path path;
  curve_to_path(mapped, path);
  return path;
}

library::SourceResult<void> draw_group(const library::GroupItem& group, ExportContext& ctx, FrameContext& fc,
                                       Surface& surface) {
  bool clipped = false;
  if (group.clip) {
    if (std::optional<Path> path = clip_path(*group.clip, fc.top().transform)) {
      // The path is in page coordinates already: clip under the identity.
      surface.push_clip(*path, FillRule::NonZero);
      clipped = true;
    }
  }
  // The result is held rather than returned at once, so the clip is popped on failure too.
  auto result = draw_frame(fc, group.frame, {}, std::nullopt, surface, ctx);
  if (clipped) surface.pop();
  return result;
}

// Where this frame context's artifacts go: a page's background artifact
// covers the page.
ArtifactPlace artifact_place(const FrameContext& fc, const ExportContext& ctx) {
  ArtifactPlace place;
  place.version = ctx.options->version;
  if (fc.page) {
    // The bottom state is the one page_frame_context pushed and holds the full page with its
    // bleed; hard frames change container_size only in states above it.
    const library::Size& size = fc.states.front().container_size;
    const float w = narrow_to_f32(size.x / kUnitsPerPoint), h = narrow_to_f32(size.y / kUnitsPerPoint);
    support::expect(std::isfinite(w) && std::isfinite(h) && w >= 0 && h >= 0, "a finite page box");
    place.page_box = Rect{0, 0, w, h};
  }
  return place;
}

library::SourceResult<void> draw_item(const library::FrameItem& item, FrameContext& fc, Surface& surface,
                                      ExportContext& ctx) {
  using Kind = library::FrameItem::Kind;
  switch (item.kind()) {
    case Kind::Group: {
      const library::GroupItem& g = item.as_group();
      // This changes only the state draw_frame pushed for this entry, so the group's transform
      // goes away when that entry is popped.
      pre_concat(fc.states.back(), g.transform);
      if (!ctx.tags || ctx.inside_tiling || !g.parent) return draw_group(g, ctx, fc, surface);
      // Content that belongs to another element is drawn in a tag context
      // of its own, rebuilt from the groups it lies in.
      enter_logical_subtree(*ctx.tags, surface, artifact_place(fc, ctx));
      LW_TRY_VOID(draw_group(g, ctx, fc, surface));
      return leave_logical_subtree(*ctx.tags, surface);
    }
    case Kind::Text:
      return draw_text_item(fc, item.as_text(), surface, ctx);
    case Kind::Shape:
      return draw_shape_item(fc, item.as_shape(), surface, ctx, library::kDetachedSpan, library::ArtifactKind::Layout);
    case Kind::Link:
      return collect_link(fc, item.as_link(), ctx);
    case Kind::Tag: {
      const library::Tag& tag = item.as_tag();
      if (!ctx.tags || ctx.inside_tiling || !tag.tagged) return {};
      return replay_tag_item(*ctx.tags, surface, tag.kind == library::Tag::Kind::Start, artifact_place(fc, ctx));
    }
    case Kind::Image:
      return draw_image_item(fc, item.as_image(), surface, ctx);
  }
  return {};
}

}  // namespace

library::Point map_point(const LTransform& t, library::Point p) {
  auto sum = [](double a, double b, double c) { return library::nan_to_zero(a + b + c); };
  return {sum(finite_product(t.a, p.x), finite_product(t.c, p.y), t.e),
          sum(finite_product(t.b, p.x), finite_product(t.d, p.y), t.f)};
}

// The product applies t first and m second. With m scaling by 2 and t moving by (3, 0), r.e is 2 *
// 3 = 6, so x = 1 lands on 2 + 6 = 8.
LTransform finite_concat(const LTransform& m, const LTransform& t) {
  auto sum = [](double a, double b, double c = 0) { return library::nan_to_zero(a + b + c); };
  LTransform r;
  r.a = sum(finite_product(m.a, t.a), finite_product(m.c, t.b));
  r.b = sum(finite_product(m.b, t.a), finite_product(m.d, t.b));
  r.c = sum(finite_product(m.a, t.c), finite_product(m.c, t.d));
  r.d = sum(finite_product(m.b, t.c), finite_product(m.d, t.d));
  r.e = sum(finite_product(m.a, t.e), finite_product(m.c, t.f), m.e);
  r.f = sum(finite_product(m.b, t.e), finite_product(m.d, t.f), m.f);
  return r;
}

// Only the offsets are lengths and go from layout units to points; the other four entries are
// ratios and are not rescaled.
pdf::Transform to_writer_transform(const LTransform& t) {
  return {narrow_to_f32(t.a), narrow_to_f32(t.b), narrow_to_f32(t.c), narrow_to_f32(t.d),
          narrow_to_f32(t.e / kUnitsPerPoint), narrow_to_f32(t.f / kUnitsPerPoint)};
}

FrameContext page_frame_context(std::uint32_t page, library::Size size, const library::Sides<double>& bleed) {
  FrameContext fc;
  fc.page = page;
  library::Size full{library::nan_to_zero(size.x + bleed.left + bleed.right),
                     library::nan_to_zero(size.y + bleed.top + bleed.bottom)};
  fc.states.push_back({LTransform::identity(), LTransform::identity(), full});
  return fc;
}

library::SourceResult<void> draw_frame(FrameContext& fc, const library::Frame& frame,
                                       const library::Sides<double>& sides, const std::optional<library::Paint>& fill,
                                       Surface& surface, ExportContext& ctx) {
  support::expect(!fc.states.empty(), "a frame is drawn with a state to start from");
  std::size_t base = fc.states.size();
  // From a stack of 1, an entry is drawn at depth 4: this copy, the one shifted by the sides, and
  // the entry's own. unwind cuts back to base from any of them.
  fc.states.push_back(fc.states.back());
  if (frame.kind == library::FrameKind::Hard) {
    // Only a hard frame becomes the container for what it holds; other kinds leave the outer one
    // in force. Its size excludes the sides.
    fc.states.back().container_transform = fc.states.back().transform;
    fc.states.back().container_size = frame.size;
  }
  auto unwind = [&] { fc.states.resize(base); };
  if (fill) {
    library::Shape shape;
    shape.geometry.kind = library::Geometry::Kind::Rect;
    // The fill covers the sides too and is drawn before the content and before the shift: a frame
    // 100 wide with 3 on the left and right is filled 106 wide from its own origin.
    shape.geometry.rect = {library::nan_to_zero(frame.size.x + sides.left + sides.right),
                           library::nan_to_zero(frame.size.y + sides.top + sides.bottom)};
    shape.fill = *fill;
    auto r = draw_shape_item(fc, shape, surface, ctx, library::kDetachedSpan, library::ArtifactKind::Background);
    if (!r.ok()) {
      unwind();
      return r;
    }
  }
  fc.states.push_back(fc.states.back());
  pre_concat(fc.states.back(), LTransform::translate(sides.left, sides.top));
  for (const library::FrameEntry& entry : frame.entries()) {
    fc.states.push_back(fc.states.back());
    pre_concat(fc.states.back(), LTransform::translate(entry.pos.x, entry.pos.y));
    auto r = draw_item(entry.item, fc, surface, ctx);
    fc.states.pop_back();
    if (!r.ok()) {
      unwind();
      return r;
    }
  }
  unwind();
  return {};
}

}  // namespace orvel::pdf
