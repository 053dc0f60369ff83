// Text decorations of one run: lines under, through and over it (evading
// the glyphs where asked) and the highlight behind it.
#include <algorithm>
#include <cmath>

#include "orvel-layout/elements/glyph_path.h"
#include "orvel-layout/shapes/rect_background.h"
#include "orvel-layout/inline/emit.h"
#include "orvel-library/text/text_edge.h"
#include "orvel-utils/finite.h"

namespace orvel::layout {

using namespace library;

namespace {

using utils::finite_or_zero;

struct LineParts {
  const DecoStroke* stroke;
  std::optional<double> offset;
  bool evade;
  bool background;
  LineMetrics metrics;
};

std::optional<LineParts> line_parts(const DecorationLine& line, const FontMetrics& m) {
  using L = DecorationLine;
  if (const auto* u = std::get_if<L::Underline>(&line.v))
    return LineParts{&u->stroke, u->offset, u->evade, u->background, m.underline};
  if (const auto* s = std::get_if<L::Strikethrough>(&line.v))
    return LineParts{&s->stroke, s->offset, false, s->background, m.strikethrough};
  if (const auto* o = std::get_if<L::Overline>(&line.v))
    return LineParts{&o->stroke, o->offset, o->evade, o->background, m.overline};
  return std::nullopt;
}

// Where the outlines of the run's glyphs (the first at `px`) cross the
// line at `offset` below the baseline, within [from, to]; only glyphs whose
// box reaches the line are outlined.
void glyph_crossings(const TextItem& item, const FontInstance& font, double px, double from,
                     double to, double offset, std::vector<double>& xs) {
  const double upem = font.font().units_per_em();
  const double scale = item.size / upem;
  double cursor = px;
  // One builder for the run, so that its path's room is reused.
  GlyphPathBuilder builder(upem, item.size, 0);
  for (const Glyph& g : item.glyphs) {
    const double origin = cursor + g.x_offset * item.size;
    cursor += g.x_advance * item.size;
    std::optional<GlyphBox> box = font.font().glyph_box(g.id);
    if (!box) continue;
    if (!(offset >= -box->y_max * scale && offset <= -box->y_min * scale)) continue;
    builder.x_offset = origin;
    builder.path.elements.clear();
    font.font().glyph_outline(g.id, builder);
    path_horizontal_crossings(builder.path, offset, from, to, xs);
  }
}

void draw_line(Frame& frame, const LineParts& parts, const Decoration& deco,
               const TextItem& item, double w, double shift, Point pos,
               const StyleChain& styles, const FontInstance& font) {
  const double size = item.size;
  double offset = parts.offset ? *parts.offset : -parts.metrics.position * size;
  offset = finite_or_zero(offset - shift);

  FixedStroke fallback;
  fallback.paint = decoration_paint(item.fill);
  fallback.thickness = finite_or_zero(parts.metrics.thickness * size);
  fallback.miter_limit = 4;
  const LengthStroke unset;
  const LengthStroke& own = parts.stroke->stroke ? *parts.stroke->stroke : unset;
  const FixedStroke stroke = fix_stroke(resolve_stroke(own, styles), fallback);

  const double gap = 0.08 * size;
  const double min_width = 0.162 * size;
  const double start = pos.x - deco.extent;
  const double end = pos.x + w + deco.extent;
  const double y = pos.y + offset;

  // Background lines go first in the frame, behind the text; prepending
  // in drawing order would reverse them, so they are gathered first.
  std::vector<std::pair<double, double>> segments;
  if (!parts.evade) {
    segments.emplace_back(start, end);
  } else {
    std::vector<double> xs;
    // Crossings beyond a line pulled in by a negative extent would make
    // pieces outside its own ends.
    glyph_crossings(item, font, pos.x, std::max(pos.x, start), std::min(pos.x + w, end), offset, xs);
    xs.push_back(start - gap);
    xs.push_back(end + gap);
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      const double l = xs[i], r = xs[i + 1];
      if (r - l < gap) continue;
      if (r - gap - (l + gap) >= min_width) segments.emplace_back(l + gap, r - gap);
    }
  }
  auto shape_of = [&](double a, double b) {
    Rc<Shape> s = make_rc<Shape>();
    s->geometry.kind = Geometry::Kind::Line;
    s->geometry.line_to = Point{b - a, 0};
    s->stroke = stroke;
    return FrameItem::shape(std::move(s));
  };
  if (parts.background) {
    for (size_t i = segments.size(); i-- > 0;)
      prepend_frame_item(frame, Point{segments[i].first, y},
                         shape_of(segments[i].first, segments[i].second));
  } else {
    for (const auto& [a, b] : segments) push_frame_item(frame, Point{a, y}, shape_of(a, b));
  }
}

void draw_highlight(Frame& frame, const DecorationLine::Highlight& h, const Decoration& deco,
                    const TextItem& item, double w, double shift, Point pos,
                    const FontInstance& font) {
  const TextEdgeMetrics m{font.metrics.units_per_em, font.metrics.ascender,
                          font.metrics.cap_height, font.metrics.x_height,
                          font.metrics.descender};
  double top = 0, bottom = 0;
  for (const Glyph& g : item.glyphs) {
    TextEdges e = resolve_text_edge(font.font(), m, h.top_edge, h.bottom_edge, item.size,
                                    TextEdgeBounds::of_glyph(g.id));
    top = std::max(top, e.top);
    bottom = std::max(bottom, e.bottom);
  }
  const Size size{finite_or_zero(w + 2 * deco.extent), finite_or_zero(top + bottom)};
  RectShapes shapes = rect_background_shapes(size, h.radius, h.fill, h.stroke);
  const Point origin{pos.x - deco.extent, pos.y - top - shift};
  for (size_t i = shapes.size(); i-- > 0;)
    prepend_frame_item(frame, origin + shapes[i].pos, FrameItem::shape(std::move(shapes[i].shape)));
}

}  // namespace

// A gradient or tiling on a decoration is placed relative to the text's
// frame: the line's own box is degenerate.
Paint decoration_paint(const Paint& fill) {
  if (const auto* g = fill.gradient()) {
    if ((*g)->relative != GradientRecord::Relative::Auto) return fill;
    Rc<GradientRecord> fixed = make_rc<GradientRecord>(**g);
    fixed->relative = GradientRecord::Relative::Parent;
    return Paint(std::move(fixed));
  }
  if (const auto* t = fill.tiling()) {
    if ((*t)->relative != TilingRecord::Relative::Auto) return fill;
    Rc<TilingRecord> fixed = make_rc<TilingRecord>(**t);
    fixed->relative = TilingRecord::Relative::Parent;
    return Paint(std::move(fixed));
  }
  return fill;
}

void draw_decoration(Frame& frame, const Decoration& deco, const TextItem& item, double width,
                     double shift, Point pos, const StyleChain& styles,
                     const FontInstance& font) {
  if (std::optional<LineParts> parts = line_parts(deco.line, font.metrics)) {
    draw_line(frame, *parts, deco, item, width, shift, pos, styles, font);
    return;
  }
  draw_highlight(frame, std::get<DecorationLine::Highlight>(deco.line.v), deco, item, width,
                 shift, pos, font);
}

}  // namespace orvel::layout
