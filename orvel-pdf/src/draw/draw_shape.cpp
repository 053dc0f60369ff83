/*
 * Draws one shape as a PDF path with its fill and stroke, and turns layout curves into paths.
 * walk_curve is the one place that decides which curve elements count; curve_is_drawable runs it
 * to judge and curve_to_path runs it to write, so the two follow the same rules. Test a curve
 * before converting it, because curve_to_path writes without checking. draw_shape_item brackets
 * its work with an optional artifact run, a location and a transform, and each exit after that
 * point goes through finish.
 */
#include <cmath>

#include "orvel-pdf/item_drawing.h"
#include "orvel-pdf/number.h"
#include "orvel-library/layout/shape_bbox.h"
#include "orvel-pdf/paint_conversion.h"
#include "orvel-pdf/tags/tag_drawing.h"

namespace orvel::pdf {

namespace {

float pt(double units) { return narrow_to_f32(units / kUnitsPerPoint); }

// The builder's view of a curve: how many elements it keeps and whether
// its points are finite, by the same rules `curve_to_path` writes with.
struct CurveWalk {
  std::size_t elements = 0;
  bool finite = true;
};

// Passes the kept items to emit in order and counts them. Move, Line, Close, Line counts 5,
// because the last Line needs a Move back to the start put in before it.
template <class Emit>
CurveWalk walk_curve(const library::Curve& curve, Emit&& emit) {
  using Kind = library::CurveItem::Kind;
  CurveWalk w;
  enum class Last { None, Move, Close, Segment } last = Last::None;
  library::Point start{0, 0};
  auto check = [&](library::Point p) { w.finite = w.finite && std::isfinite(pt(p.x)) && std::isfinite(pt(p.y)); };
  for (const library::CurveItem& item : curve.items) {
    switch (item.kind) {
      case Kind::Move:
        check(item.p[0]);
        start = item.p[0];
        // A move right after a move replaces it.
        if (last != Last::Move) ++w.elements;
        emit(item, last == Last::Move);
        last = Last::Move;
        break;
      case Kind::Line:
      case Kind::Cubic:
        if (last == Last::Close) {
          library::CurveItem move{Kind::Move, {start, {}, {}}};
          emit(move, false);
          ++w.elements;
        }
        for (int i = 0; i < (item.kind == Kind::Cubic ? 3 : 1); ++i) check(item.p[i]);
        emit(item, false);
        ++w.elements;
        last = Last::Segment;
        break;
      case Kind::Close:
        // Nothing is open to close here, so the item is neither written nor counted.
        if (last == Last::Close || last == Last::None) break;
        emit(item, false);
        ++w.elements;
        last = Last::Close;
        break;
    }
  }
  return w;
}

}  // namespace

void curve_to_path(const library::Curve& curve, Path& path) {
  using Kind = library::CurveItem::Kind;
  // A replaced move is written again: the path's second move wins in PDF
  // too, as an empty subpath, so both keep the builder's meaning.
  walk_curve(curve, [&](const library::CurveItem& item, bool) {
    const auto& p = item.p;
    switch (item.kind) {
      case Kind::Move: path.move_to(pt(p[0].x), pt(p[0].y)); break;
      case Kind::Line: path.line_to(pt(p[0].x), pt(p[0].y)); break;
      case Kind::Cubic:
        path.cubic_to(pt(p[0].x), pt(p[0].y), pt(p[1].x), pt(p[1].y), pt(p[2].x), pt(p[2].y));
        break;
      case Kind::Close: path.close(); break;
    }
  });
}

bool curve_is_drawable(const library::Curve& curve) {
  CurveWalk w = walk_curve(curve, [](const library::CurveItem&, bool) {});
  // A single element, such as a lone move, paints nothing; a run of moves counts as one too.
  return w.elements > 1 && w.finite;
}

library::SourceResult<void> draw_shape_item(FrameContext& fc, const library::Shape& shape, Surface& surface,
                                            ExportContext& ctx, library::SpanBits span, library::ArtifactKind artifact) {
  const DrawState& state = fc.top();
  if (ctx.tags && fc.page && ctx.options->standards.ua1 && !ctx.tags->top().bboxes.empty()) {
    const auto [lo, hi] = library::shape_bbox(shape, true);
    // All four corners are mapped because a rotation can put any of them at an extreme of the page
    // box.
    const library::Point corners[] = {map_point(state.transform, lo), map_point(state.transform, {hi.x, lo.y}),
                                      map_point(state.transform, {lo.x, hi.y}), map_point(state.transform, hi)};
    widen_bbox(*ctx.tags, *fc.page, corners);
  }
  // Tagged: a shape outside any artifact is an artifact of its own.
  bool own_artifact = false;
  if (ctx.tags && !ctx.inside_tiling && !ctx.tags->top().artifact) {
    if (artifact == library::ArtifactKind::Background && ctx.options->version == PdfVersion::Pdf17) {
      // PDF 1.7 wants a background's box, which a single shape lacks.
      artifact = library::ArtifactKind::Other;
    }
    surface.start_artifact(artifact, std::nullopt);
    own_artifact = true;
  }
  surface.set_location(span);
  // The path built below stays in the shape's own coordinates; this transform is what places it.
  surface.push_transform(to_writer_transform(state.transform));
  // Undoes the steps above in reverse order; a return that skipped it would leave the transform
  // and the artifact run open.
  auto finish = [&] {
    surface.pop();
    surface.reset_location();
    if (own_artifact) surface.end_content_run();
  };

  Path path;
  bool drawable = false;
  const library::Geometry& g = shape.geometry;
  switch (g.kind) {
    case library::Geometry::Kind::Line: {
      float x = pt(g.line_to.x), y = pt(g.line_to.y);
      if (std::isfinite(x) && std::isfinite(y)) {
        path.move_to(0, 0);
        path.line_to(x, y);
        drawable = true;
      }
      break;
    }
    case library::Geometry::Kind::Rect: {
      // A negative side runs from the origin the other way: the same
      // rectangle as its absolute size under the scale carrying the signs.
      float w = pt(g.rect.x), h = pt(g.rect.y);
      if (std::isfinite(w) && std::isfinite(h)) {
        // A width of -10 gives x0 = -10 and a drawn width of 10. Negative zero is kept out so that
        // it yields a plain 0.
        float x0 = std::signbit(w) && w != 0 ? w : 0.0f, y0 = std::signbit(h) && h != 0 ? h : 0.0f;
        path.rect(x0, y0, std::fabs(w), std::fabs(h));
        drawable = true;
      }
      break;
    }
    case library::Geometry::Kind::Curve:
      if (curve_is_drawable(g.curve)) {
        curve_to_path(g.curve, path);
        drawable = true;
      }
      break;
  }
  // A shape with nothing usable to draw is no error; the artifact run opened for it is closed
  // empty.
  if (!drawable) {
    finish();
    return {};
  }

  bool has_fill = false, has_stroke = false;
  if (shape.fill) {
    auto fill = convert_paint(ctx, *shape.fill, false, state, &shape, false);
    if (!fill.ok()) {
      finish();
      return support::err(std::move(fill).error());
    }
    FillRule rule = shape.fill_rule == library::FillRule::EvenOdd ? FillRule::EvenOdd : FillRule::NonZero;
    set_fill_paint(surface, fill.value(), rule);
    has_fill = true;
  }
  // A zero, negative or NaN thickness fails this test and leaves the shape unstroked.
  if (shape.stroke && shape.stroke->thickness / kUnitsPerPoint > 0) {
    auto stroke = convert_stroke(ctx, *shape.stroke, false, state, &shape);
    if (!stroke.ok()) {
      finish();
      return support::err(std::move(stroke).error());
    }
    surface.set_stroke(stroke.value());
    has_stroke = true;
  }
  if (has_fill || has_stroke) {
    // Paints are set on the surface apart from the path, so the one this shape lacks is cleared,
    // or an earlier shape's could apply.
    if (!has_fill) surface.clear_fill();
    if (!has_stroke) surface.clear_stroke();
    surface.draw_path(path);
  }
  finish();
  return {};
}

}  // namespace orvel::pdf
