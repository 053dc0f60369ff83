#include <algorithm>
#include <cmath>

#include "orvel-pdf/image_drawing.h"
#include "orvel-pdf/svg_drawing.h"

namespace orvel::pdf {

namespace lib = library;

namespace {

using K = lib::SvgSegment::Kind;

// Stop repetitions of a reflected or repeated gradient, at most.
constexpr int kMaxPeriods = 64;

Transform writer_transform(const lib::SvgTransform& t) {
  return {static_cast<float>(t.a), static_cast<float>(t.b), static_cast<float>(t.c),
          static_cast<float>(t.d), static_cast<float>(t.e), static_cast<float>(t.f)};
}

Path to_path(const std::vector<lib::SvgSegment>& segs) {
  Path p;
  bool open = false;
  for (const lib::SvgSegment& s : segs) {
    auto f = [](double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; };
    switch (s.kind) {
      case K::Move:
        p.move_to(f(s.x), f(s.y));
        open = true;
        break;
      case K::Line:
        if (open) p.line_to(f(s.x), f(s.y));
        break;
      case K::Cubic:
        if (open) p.cubic_to(f(s.x1), f(s.y1), f(s.x2), f(s.y2), f(s.x), f(s.y));
        break;
      case K::Close:
        if (open) p.close();
        break;
    }
  }
  return p;
}

Color rgb(const lib::SvgColor& c, double alpha) {
  Color out;
  out.space = Color::Rgb;
  out.c[0] = c.r / 255.0f, out.c[1] = c.g / 255.0f, out.c[2] = c.b / 255.0f;
  out.alpha = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
  return out;
}

FillRule rule_of(lib::SvgFillRule r) { return r == lib::SvgFillRule::EvenOdd ? FillRule::EvenOdd : FillRule::NonZero; }

struct Box {
  double x0, y0, x1, y1;
};

// The extremes of t over the box's corners for the axis p0 -> p1.
void axis_range(const Box& b, double x0, double y0, double x1, double y1, double& tmin, double& tmax) {
  double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  tmin = 0, tmax = 1;
  if (!(len2 > 0)) return;
  const double xs[] = {b.x0, b.x1}, ys[] = {b.y0, b.y1};
  bool first = true;
  for (double x : xs)
    for (double y : ys) {
      double t = ((x - x0) * dx + (y - y0) * dy) / len2;
      tmin = first ? t : std::min(tmin, t);
      tmax = first ? t : std::max(tmax, t);
      first = false;
    }
}

// The inverse of an affine map; identity when it has none.
lib::SvgTransform invert(const lib::SvgTransform& t) {
  double det = t.a * t.d - t.b * t.c;
  if (!(std::fabs(det) > 1e-300)) return {};
  double a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
  return {a, b, c, d, -(a * t.e + c * t.f), -(b * t.e + d * t.f)};
}

Box gradient_space_box(const std::vector<lib::SvgSegment>& segs, const lib::SvgTransform& gradient_to_user) {
  lib::SvgTransform inv = invert(gradient_to_user);
  Box b{0, 0, 0, 0};
  bool first = true;
  auto add = [&](double x, double y) {
    double gx = inv.a * x + inv.c * y + inv.e, gy = inv.b * x + inv.d * y + inv.f;
    if (first) b = {gx, gy, gx, gy}, first = false;
    b.x0 = std::min(b.x0, gx), b.y0 = std::min(b.y0, gy), b.x1 = std::max(b.x1, gx), b.y1 = std::max(b.y1, gy);
  };
  for (const auto& s : segs) {
    if (s.kind == K::Close) continue;
    if (s.kind == K::Cubic) add(s.x1, s.y1), add(s.x2, s.y2);
    add(s.x, s.y);
  }
  return b;
}

// Stops over the periods [lo, hi) of t, each period's stops mirrored when
// the gradient reflects; offsets renormalised to 0..1.
std::vector<GradientStop> repeat_stops(const lib::SvgGradient& g, int lo, int hi) {
  std::vector<GradientStop> out;
  double span = hi - lo;
  for (int k = lo; k < hi; ++k) {
    bool mirror = g.spread == lib::SvgSpread::Reflect && (k % 2 != 0);
    for (size_t i = 0; i < g.stops.size(); ++i) {
      const lib::SvgStop& s = mirror ? g.stops[g.stops.size() - 1 - i] : g.stops[i];
      double off = mirror ? 1 - s.offset : s.offset;
      GradientStop gs;
      gs.color = rgb(s.color, 1);
      gs.offset = static_cast<float>((k - lo + off) / span);
      gs.opacity = static_cast<float>(s.opacity);
      if (!out.empty()) gs.offset = std::max(gs.offset, out.back().offset);
      out.push_back(gs);
    }
  }
  return out;
}

std::shared_ptr<const Gradient> writer_gradient(const lib::SvgGradient& g, const std::vector<lib::SvgSegment>& segs) {
  auto out = std::make_shared<Gradient>();
  Transform t = writer_transform(g.transform);
  out->transform = {t.sx, t.ky, t.kx, t.sy, t.tx, t.ty};
  Box box = gradient_space_box(segs, g.transform);
  int lo = 0, hi = 1;
  if (g.kind == lib::SvgGradient::Kind::Linear) {
    out->kind = Gradient::Linear;
    double x0 = g.x1, y0 = g.y1, x1 = g.x2, y1 = g.y2;
    if (g.spread != lib::SvgSpread::Pad) {
      double tmin, tmax;
      axis_range(box, x0, y0, x1, y1, tmin, tmax);
      lo = static_cast<int>(std::floor(std::max(tmin, -kMaxPeriods / 2.0)));
      hi = static_cast<int>(std::ceil(std::min(tmax, kMaxPeriods / 2.0)));
      if (hi <= lo) hi = lo + 1;
    }
    double dx = x1 - x0, dy = y1 - y0;
    out->x0 = static_cast<float>(x0 + dx * lo), out->y0 = static_cast<float>(y0 + dy * lo);
    out->x1 = static_cast<float>(x0 + dx * hi), out->y1 = static_cast<float>(y0 + dy * hi);
  } else {
    out->kind = Gradient::Radial;
    double fx = g.fx, fy = g.fy, fr = g.fr, cx = g.cx, cy = g.cy, r = g.r;
    if (g.spread != lib::SvgSpread::Pad && r > fr) {
      double far = 0;
      for (double x : {box.x0, box.x1})
        for (double y : {box.y0, box.y1}) far = std::max(far, std::hypot(x - fx, y - fy));
      hi = std::clamp(static_cast<int>(std::ceil((far + std::hypot(cx - fx, cy - fy)) / (r - fr))), 1, kMaxPeriods);
    }
    out->x0 = static_cast<float>(fx), out->y0 = static_cast<float>(fy), out->r0 = static_cast<float>(fr);
    out->x1 = static_cast<float>(fx + (cx - fx) * hi), out->y1 = static_cast<float>(fy + (cy - fy) * hi);
    out->r1 = static_cast<float>(fr + (r - fr) * hi);
  }
  out->stops = repeat_stops(g, lo, hi);
  return out;
}

class SvgDrawer {
 public:
  SvgDrawer(Surface& surface, ExportContext& ctx) : surface_(surface), ctx_(ctx) {}

  // `alpha` multiplies the opacity of the paints inside. A group's own opacity, and its mask, apply to its content
  // as a whole: it is drawn as a transparency group, unless it holds one
  // path with one paint, where multiplying the paint's opacity is the same.
  void group(const lib::SvgGroup& g, double alpha, int depth) {
    if (depth > 4096) return;  // deeper than any parsed tree
    double a = alpha * g.opacity;
    if (!(a > 0)) return;
    if (g.mask && !(g.mask->width > 0 && g.mask->height > 0)) return;  // a mask of nothing hides all
    int pushed = 0;
    if (!g.transform.is_identity()) {
      surface_.push_transform(writer_transform(g.transform));
      ++pushed;
    }
    bool visible = true;
    for (const lib::SvgClip* clip = g.clip.get(); clip && visible; clip = clip->clip.get()) {
      if (clip->paths.empty()) {
        visible = false;
        break;
      }
      std::vector<lib::SvgSegment> all;
      for (const lib::SvgPath& p : clip->paths) all.insert(all.end(), p.segments.begin(), p.segments.end());
      FillRule rule = clip->paths.size() == 1 ? rule_of(clip->paths[0].fill_rule) : FillRule::NonZero;
      Path path = to_path(all);
      if (path.empty()) {
        visible = false;
        break;
      }
      surface_.push_clip(path, rule);
      ++pushed;
    }
    if (visible) {
      if (g.mask || (a < 1 && !one_paint(g))) {
        std::optional<std::uint32_t> mask;
        if (g.mask) mask = draw_mask(*g.mask, depth);
        surface_.start_group();
        for (const lib::SvgNode& n : g.children) node(n, 1, depth + 1);
        surface_.end_group(static_cast<float>(a), mask);
      } else {
        for (const lib::SvgNode& n : g.children) node(n, a, depth + 1);
      }
    }
    for (int i = 0; i < pushed; ++i) surface_.pop();
  }

 private:
  // One path painted once (a fill or a stroke, not a tiled pattern): its
  // opacity can carry the group's.
  static bool one_paint(const lib::SvgGroup& g) {
    if (g.children.size() != 1) return g.children.empty();
    const auto* p = std::get_if<lib::SvgPath>(&g.children[0].v);
    if (!p || (p->fill && p->stroke)) return false;
    if (p->fill) return p->fill->kind != lib::SvgPaint::Kind::Pattern;
    return !p->stroke || p->stroke->paint.kind != lib::SvgPaint::Kind::Pattern;
  }

  // The mask's content inside its rectangle, as a luminosity mask.
  std::uint32_t draw_mask(const lib::SvgMask& m, int depth) {
    surface_.start_group();
    Path rect;
    rect.rect(static_cast<float>(m.x), static_cast<float>(m.y), static_cast<float>(m.width),
              static_cast<float>(m.height));
    surface_.push_clip(rect, FillRule::NonZero);
    group(m.content, 1, depth + 1);
    surface_.pop();
    return surface_.end_mask();
  }

  void node(const lib::SvgNode& n, double alpha, int depth) {
    if (const auto* g = std::get_if<lib::SvgGroup>(&n.v)) return group(*g, alpha, depth);
    if (const auto* p = std::get_if<lib::SvgPath>(&n.v)) return path(*p, alpha, depth);
    raster(std::get<lib::SvgRaster>(n.v), alpha);
  }

  void path(const lib::SvgPath& p, double alpha, int depth) {
    Path geometry = to_path(p.segments);
    if (geometry.empty()) return;
    FillRule rule = rule_of(p.fill_rule);
    bool fill_drawn = false;
    if (p.fill) {
      const lib::SvgPaint& paint = *p.fill;
      switch (paint.kind) {
        case lib::SvgPaint::Kind::Color:
          surface_.set_fill(rgb(paint.color, paint.opacity * alpha), rule);
          fill_drawn = true;
          break;
        case lib::SvgPaint::Kind::Gradient:
          surface_.set_fill_gradient(writer_gradient(*paint.gradient, p.segments),
                                     static_cast<float>(paint.opacity * alpha), rule);
          fill_drawn = true;
          break;
        case lib::SvgPaint::Kind::Pattern: pattern(*paint.pattern, p, geometry, rule, paint.opacity * alpha, depth); break;
      }
    }
    if (!fill_drawn) surface_.clear_fill();
    if (p.stroke) {
      const lib::SvgStroke& s = *p.stroke;
      Stroke stroke;
      stroke.thickness = static_cast<float>(s.width);
      stroke.cap = s.cap == lib::SvgLineCap::Round    ? LineCap::Round
                   : s.cap == lib::SvgLineCap::Square ? LineCap::Square
                                                      : LineCap::Butt;
      stroke.join = s.join == lib::SvgLineJoin::Round    ? LineJoin::Round
                    : s.join == lib::SvgLineJoin::Bevel ? LineJoin::Bevel
                                                        : LineJoin::Miter;
      stroke.miter_limit = static_cast<float>(s.miter_limit);
      if (!s.dashes.empty()) {
        Dash d;
        for (double v : s.dashes) d.lengths.push_back(static_cast<float>(v));
        d.phase = static_cast<float>(s.dash_offset);
        stroke.dash = std::move(d);
      }
      double a = s.paint.opacity * alpha;
      bool drawn = true, faded_tiling = false;
      if (s.paint.kind == lib::SvgPaint::Kind::Color) {
        stroke.color = rgb(s.paint.color, a);
      } else if (s.paint.kind == lib::SvgPaint::Kind::Gradient) {
        stroke.color = rgb({}, a);
        stroke.gradient = writer_gradient(*s.paint.gradient, p.segments);
      } else if (std::optional<TilingPaint> tiling = tiling_paint(*s.paint.pattern, depth)) {
        // Readers leave the stroke opacity off a pattern: a faded one is
        // drawn opaque into a group faded as a whole.
        faded_tiling = a < 1;
        stroke.color = rgb({}, faded_tiling ? 1 : a);
        stroke.tiling = *tiling;
      } else {
        drawn = false;  // a pattern of nothing
      }
      if (faded_tiling) {
        surface_.clear_stroke();
        if (fill_drawn) surface_.draw_path(geometry);
        if (!(a > 0)) return;
        surface_.start_group();
        surface_.clear_fill();
        surface_.set_stroke(stroke);
        surface_.draw_path(geometry);
        return surface_.end_group(static_cast<float>(a), std::nullopt);
      }
      if (drawn)
        surface_.set_stroke(stroke);
      else
        surface_.clear_stroke();
    } else {
      surface_.clear_stroke();
    }
    surface_.draw_path(geometry);
  }

  void pattern(const lib::SvgPattern& pat, const lib::SvgPath& p, const Path& geometry, FillRule rule, double alpha,
               int depth) {
    if (!pat.content || !(pat.width > 0 && pat.height > 0) || !(alpha > 0)) return;
    // The path's box in the pattern's space, to know which tiles show.
    Box box = gradient_space_box(p.segments, pat.transform);
    double nx0 = std::floor((box.x0 - pat.x) / pat.width), nx1 = std::ceil((box.x1 - pat.x) / pat.width);
    double ny0 = std::floor((box.y0 - pat.y) / pat.height), ny1 = std::ceil((box.y1 - pat.y) / pat.height);
    if (!(std::isfinite(nx0) && std::isfinite(nx1) && std::isfinite(ny0) && std::isfinite(ny1))) return;
    if ((nx1 - nx0) * (ny1 - ny0) > static_cast<double>(kMaxPatternTiles)) return;
    surface_.push_clip(geometry, rule);
    surface_.push_transform(writer_transform(pat.transform));
    // The fill's opacity applies to the tiled picture as a whole: where a
    // tile's shapes overlap they must not show through each other.
    bool faded = alpha < 1;
    if (faded) surface_.start_group();
    Path tile;
    tile.rect(0, 0, static_cast<float>(pat.width), static_cast<float>(pat.height));
    for (double j = ny0; j < ny1; ++j)
      for (double i = nx0; i < nx1; ++i) {
        surface_.push_transform(writer_transform(lib::SvgTransform::translate(pat.x + i * pat.width, pat.y + j * pat.height)));
        surface_.push_clip(tile, FillRule::NonZero);
        group(*pat.content, faded ? 1 : alpha, depth + 1);
        surface_.pop();
        surface_.pop();
      }
    if (faded) surface_.end_group(static_cast<float>(alpha), std::nullopt);
    surface_.pop();
    surface_.pop();
  }

  // The pattern as the writer's tiling: its tile drawn once into a cell,
  // repeated by the reader. Strokes take this form, where cutting tiles
  // out along the outline is not possible.
  std::optional<TilingPaint> tiling_paint(const lib::SvgPattern& pat, int depth) {
    if (!pat.content || !(pat.width > 0 && pat.height > 0) || depth > 4096) return std::nullopt;
    Surface cell = ctx_.writer->start_tiling(static_cast<float>(pat.width), static_cast<float>(pat.height));
    SvgDrawer(cell, ctx_).group(*pat.content, 1, depth + 1);
    TilingPaint paint;
    paint.cell = ctx_.writer->finish_tiling();
    paint.transform =
        writer_transform(lib::svg_transform_then(lib::SvgTransform::translate(pat.x, pat.y), pat.transform));
    paint.x_step = static_cast<float>(pat.width);
    paint.y_step = static_cast<float>(pat.height);
    return paint;
  }

  void raster(const lib::SvgRaster& r, double alpha) {
    if (!r.raster || !(r.width > 0 && r.height > 0) || alpha <= 0) return;
    ConvertedRaster converted = convert_raster_image(r.raster, !r.pixelated);
    if (!converted) return;
    std::uint32_t id = ctx_.writer->add_image(*converted);
    surface_.push_transform(writer_transform(lib::SvgTransform::translate(r.x, r.y)));
    surface_.draw_image(id, static_cast<float>(r.width), static_cast<float>(r.height));
    surface_.pop();
  }

  Surface& surface_;
  ExportContext& ctx_;
};

}  // namespace

void draw_svg_tree(const lib::SvgTree& tree, float width, float height, Surface& surface, ExportContext& ctx) {
  if (!(tree.width > 0 && tree.height > 0 && width > 0 && height > 0)) return;
  surface.push_transform(Transform{width / tree.width, 0, 0, height / tree.height, 0, 0});
  Path bounds;
  bounds.rect(0, 0, tree.width, tree.height);
  surface.push_clip(bounds, FillRule::NonZero);
  SvgDrawer(surface, ctx).group(tree.root, 1, 0);
  surface.pop();
  surface.pop();
}

}  // namespace orvel::pdf
