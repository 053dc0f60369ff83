#include <algorithm>
#include <cmath>
#include <numbers>

#include "orvel-library/layout/geometry.h"
#include "orvel-library/visualize/color.h"
#include "orvel-library/visualize/color_mix.h"
#include "orvel-library/visualize/gradient.h"
#include "orvel-pdf/frame_drawing.h"
#include "orvel-pdf/number.h"
#include "orvel-library/layout/shape_bbox.h"
#include "orvel-pdf/paint_conversion.h"
#include "orvel-pdf/tags/tag_drawing.h"

namespace orvel::pdf {

using library::GradientRecord;
using library::Point;
using library::Size;

namespace {

constexpr double kPi = std::numbers::pi;

double reduce_turn(double v, double turn) {
  double r = std::fmod(v, turn);
  if (std::isnan(r)) return 0.0;
  return r < 0 ? r + turn : r;
}

// T = I · C: maps the container's coordinates into the current drawing
// coordinates. A current transform without an inverse has no such map; the
// paint is then placed as if the container were the current frame.
library::Transform parent_relative(const DrawState& s) {
  std::optional<library::Transform> inv = library::transform_invert(s.transform);
  if (!inv) return library::Transform::identity();
  return finite_concat(*inv, s.container_transform);
}

bool resolves_to_parent(std::uint8_t relative, bool for_text) {
  // Auto 0, Self 1, Parent 2 in both records.
  return relative == 2 || (relative == 0 && for_text);
}

float srgb_distance(const library::Color& a, const library::Color& b) {
  auto premultiplied = [](const library::Color& c) {
    library::ColorQuad q = library::color_components_normalized(library::color_to_srgb(library::color_as_process(c)));
    return std::array<float, 3>{q.c[0] * q.c[3], q.c[1] * q.c[3], q.c[2] * q.c[3]};
  };
  auto pa = premultiplied(a), pb = premultiplied(b);
  float d = 0;
  for (int i = 0; i < 3; ++i) d += (pa[i] - pb[i]) * (pa[i] - pb[i]);
  return std::sqrt(d);
}

GradientStop writer_stop(const library::Color& c, double offset) {
  ConvertedColor cc = convert_color(c);
  return {cc.color, static_cast<float>(offset), cc.alpha / 255.0f};
}

bool interpolates_perceptually(const GradientRecord& g) {
  using library::ColorSpace;
  if (g.space_colorant) return false;
  return g.space == ColorSpace::Oklab || g.space == ColorSpace::Oklch || g.space == ColorSpace::Hsl ||
         g.space == ColorSpace::Hsv;
}

// Dyadic pieces of [t0, t1], split while the writer's sRGB average at a
// piece's middle strays from the gradient's own colour there.
//
// The colours are those of `library::gradient_sample` and the sRGB mix,
// made with less work: the two stops are put into the gradient's space
// once (each sample would convert them again), and every sample's sRGB form
// once (the mix and the distance would each make it), exactly as those
// conversions make them, so the stops come out the same to the bit.
void subdivide(const GradientRecord& g, const library::GradientStop& a, const library::GradientStop& b,
               std::vector<GradientStop>& out) {
  double t0 = a.offset.v, t1 = b.offset.v, span = t1 - t0;
  library::TargetSpace space = library::gradient_color_space(g);
  library::TargetSpace srgb;
  srgb.process = library::ProcessSpace::Srgb;
  // As the mix takes a colour: as it is when it is in the space already.
  auto into = [](const library::Color& c, const library::TargetSpace& to) {
    if (c.kind == library::ColorKind::Process && c.process.space == library::variant_of(to.process)) return c;
    library::Color d;
    d.process = library::process_color_to_space(library::color_as_process(c), to.process);
    return d;
  };
  library::Color from = into(a.color, space), to = into(b.color, space);
  // Strictly between the stops the sample is their mix; at and past the
  // ends (which rounding may reach) the library's own.
  auto sample = [&](double t) {
    if (!(t > t0 && t < t1)) return library::gradient_sample(g, t);
    double local = (t - t0) / (t1 - t0);
    return library::mix_pair_in_space(from, static_cast<float>(1 - local), to, static_cast<float>(local), space);
  };
  std::uint32_t n = 1, q = 1;
  library::Color right = b.color;
  library::Color left_srgb = into(a.color, srgb), right_srgb = into(right, srgb);
  for (;;) {
    library::Color middle = sample(t0 + (n - 0.5) * span / q);
    library::Color middle_srgb = into(middle, srgb);
    library::Color shown = library::mix_pair_in_space(left_srgb, 0.5f, right_srgb, 0.5f, srgb);
    float distance = srgb_distance(shown, middle_srgb);
    if (distance > 0.001f && q < 64) {
      // The middle is the right end of the left half: the same position.
      q *= 2;
      n = 2 * n - 1;
      right = middle;
      right_srgb = middle_srgb;
      continue;
    }
    if (n >= q) return;
    out.push_back(writer_stop(right, t0 + n * span / q));
    left_srgb = right_srgb;
    while (n % 2 == 0) {
      n /= 2;
      q /= 2;
    }
    ++n;
    right = sample(t0 + n * span / q);
    right_srgb = into(right, srgb);
  }
}

double conic_step(const GradientRecord& g, const library::Color& a, const library::Color& b) {
  using library::ColorSpace;
  if (library::color_eq(a, b)) return 0.25;
  if (g.space_colorant) return 0.05;
  if (g.space == ColorSpace::Oklch || g.space == ColorSpace::Hsl || g.space == ColorSpace::Hsv) return 0.005;
  return 0.05;
}

// The tile drawn once into a cell of its own, in its own top-down
// coordinates; the pattern places it with the relative transform and the
// offset and repeats it every tile size plus spacing.
library::SourceResult<ConvertedPaint> convert_tiling(ExportContext& ctx, const library::TilingRecord& t,
                                                     bool for_text, const DrawState& state) {
  library::Transform T = library::Transform::identity();
  if (resolves_to_parent(static_cast<std::uint8_t>(t.relative), for_text)) T = parent_relative(state);
  static const library::Frame kEmpty;
  const library::Frame& frame = t.frame ? *t.frame : kEmpty;
  const float w_pt = narrow_to_f32(t.size[0] / kUnitsPerPoint), h_pt = narrow_to_f32(t.size[1] / kUnitsPerPoint);

  support::expect(ctx.writer != nullptr, "a tiling is drawn into the export's writer");
  Surface cell = ctx.writer->start_tiling(w_pt, h_pt);
  FrameContext fc;
  fc.states.push_back({library::Transform::identity(), library::Transform::identity(), frame.size});
  // Tagged, the whole cell is one artifact; a tiling inside a tiling is
  // inside that artifact already.
  const bool outermost = ctx.tags && !ctx.inside_tiling;
  bool run = false;
  if (outermost) {
    ctx.inside_tiling = true;
    if (!ctx.tags->top().artifact) {
      if (std::isfinite(w_pt) && std::isfinite(h_pt) && w_pt >= 0 && h_pt >= 0) {
        cell.start_artifact(library::ArtifactKind::Background, Rect{0, 0, w_pt, h_pt});
      } else {
        bool v17 = ctx.options->version == PdfVersion::Pdf17;
        cell.start_artifact(v17 ? library::ArtifactKind::Other : library::ArtifactKind::Background, std::nullopt);
      }
      run = true;
    }
  }
  auto drawn = draw_frame(fc, frame, {}, std::nullopt, cell, ctx);
  if (run) cell.end_content_run();
  if (outermost) ctx.inside_tiling = false;
  if (!drawn.ok()) {
    ctx.writer->drop_tiling();
    return support::err(std::move(drawn).error());
  }
  // fc's link areas go with it: links inside a tile make no annotations.
  TilingPaint paint;
  paint.cell = ctx.writer->finish_tiling();
  paint.transform =
      to_writer_transform(library::transform_compose(T, library::Transform::translate(t.offset[0], t.offset[1])));
  paint.x_step = narrow_to_f32(library::nan_to_zero((t.size[0] + t.spacing[0]) / kUnitsPerPoint));
  paint.y_step = narrow_to_f32(library::nan_to_zero((t.size[1] + t.spacing[1]) / kUnitsPerPoint));
  ConvertedPaint out;
  out.paint = paint;
  return out;
}

}  // namespace

std::vector<GradientStop> gradient_writer_stops(const GradientRecord& g) {
  std::vector<GradientStop> out;
  if (g.stops.empty()) return out;
  out.push_back(writer_stop(g.stops.front().color, g.stops.front().offset.v));
  bool conic = g.kind == GradientRecord::Kind::Conic;
  for (std::size_t i = 1; i < g.stops.size(); ++i) {
    const auto& a = g.stops[i - 1];
    const auto& b = g.stops[i];
    double t0 = a.offset.v, t1 = b.offset.v;
    if (conic && t0 < t1) {
      double s = std::min(conic_step(g, a.color, b.color), t1 - t0);
      // Counted steps: adding s repeatedly would drift past t1 in float.
      for (std::size_t k = 1;; ++k) {
        double t = t0 + static_cast<double>(k) * s;
        if (!(t < t1 - 1e-12)) break;
        double r = (t - t0) / (t1 - t0);
        auto mixed = mix_two_colors(a.color, 1 - r, b.color, r, g);
        out.push_back(writer_stop(mixed.ok() ? mixed.value() : b.color, t));
      }
    } else if (!conic && t1 > t0 && interpolates_perceptually(g)) {
      subdivide(g, a, b, out);
    }
    out.push_back(writer_stop(b.color, t1));
  }
  return out;
}

library::SourceResult<ConvertedPaint> convert_paint(ExportContext& ctx, const library::Paint& paint, bool for_text,
                                                    const DrawState& state, const library::Shape* shape,
                                                    bool include_stroke) {
  if (const library::Color* color = paint.color()) {
    ConvertedColor c = convert_color(*color);
    ConvertedPaint out;
    out.paint.emplace<Color>(std::move(c.color));
    out.opacity = c.alpha;
    return out;
  }
  if (const auto* tiling = paint.tiling()) return convert_tiling(ctx, **tiling, for_text, state);
  const GradientRecord& g = **paint.gradient();

  // The box the gradient spans.
  Point origin{0, 0};
  Size size{0, 0};
  if (shape) {
    auto [lo, hi] = library::shape_bbox(*shape, include_stroke);
    origin = lo;
    size = {library::nan_to_zero(hi.x - lo.x), library::nan_to_zero(hi.y - lo.y)};
    if (shape->geometry.kind == library::Geometry::Kind::Rect) {
      // A rectangle drawn leftwards or upwards carries its gradient along.
      if (std::signbit(shape->geometry.rect.x)) {
        origin.x += size.x;
        size.x = -size.x;
      }
      if (std::signbit(shape->geometry.rect.y)) {
        origin.y += size.y;
        size.y = -size.y;
      }
    }
  }
  if (size.x == 0) size.x = kUnitsPerPoint;
  if (size.y == 0) size.y = kUnitsPerPoint;
  bool parent = resolves_to_parent(static_cast<std::uint8_t>(g.relative), for_text);
  library::Transform T = library::Transform::identity();
  if (parent) {
    origin = {0, 0};
    size = state.container_size;
    T = parent_relative(state);
  }

  auto gradient = std::make_shared<Gradient>();
  Gradient& out = *gradient;
  out.stops = gradient_writer_stops(g);
  out.anti_alias = g.anti_alias;
  float w_pt = narrow_to_f32(size.x / kUnitsPerPoint), h_pt = narrow_to_f32(size.y / kUnitsPerPoint);
  Point mapped_origin = map_point(T, origin);
  auto set_box_transform = [&] {
    out.transform.sx = narrow_to_f32(T.a * w_pt);
    out.transform.ky = narrow_to_f32(T.b * w_pt);
    out.transform.kx = narrow_to_f32(T.c * h_pt);
    out.transform.sy = narrow_to_f32(T.d * h_pt);
    out.transform.tx = narrow_to_f32(mapped_origin.x / kUnitsPerPoint);
    out.transform.ty = narrow_to_f32(mapped_origin.y / kUnitsPerPoint);
  };
  switch (g.kind) {
    case GradientRecord::Kind::Linear: {
      out.kind = Gradient::Linear;
      double theta = g.angle.rad;
      double r = library::nan_to_zero(std::fabs(size.x / size.y));
      double phi = reduce_turn(library::nan_to_zero(std::atan2(std::sin(theta) / r, std::cos(theta))), 2 * kPi);
      double d = reduce_turn(phi / (kPi / 180), 360);
      double sx = 0, sy = 0;
      if (d > 90 && d <= 180) {
        sx = 1;
      } else if (d > 180 && d <= 270) {
        sx = sy = 1;
      } else if (d > 270) {
        sy = 1;
      }
      double k = std::fabs(std::sin(phi)) + std::fabs(std::cos(phi));
      out.x0 = static_cast<float>(sx);
      out.y0 = static_cast<float>(sy);
      out.x1 = static_cast<float>(sx + k * std::cos(phi));
      out.y1 = static_cast<float>(sy + k * std::sin(phi));
      set_box_transform();
      break;
    }
    case GradientRecord::Kind::Radial:
      out.kind = Gradient::Radial;
      out.x0 = static_cast<float>(g.focal_center[0].v);
      out.y0 = static_cast<float>(g.focal_center[1].v);
      out.r0 = static_cast<float>(g.focal_radius.v);
      out.x1 = static_cast<float>(g.center[0].v);
      out.y1 = static_cast<float>(g.center[1].v);
      out.r1 = static_cast<float>(g.radius.v);
      set_box_transform();
      break;
    case GradientRecord::Kind::Conic: {
      out.kind = Gradient::Sweep;
      float cx = static_cast<float>(g.center[0].v) * w_pt, cy = static_cast<float>(g.center[1].v) * h_pt;
      library::Transform R = library::transform_rotate(g.angle.rad + kPi, {cx * kUnitsPerPoint, cy * kUnitsPerPoint});
      library::Transform full = library::transform_compose(
          library::transform_compose(T, R), library::Transform::translate(origin.x, origin.y));
      out.transform = {narrow_to_f32(full.a), narrow_to_f32(full.b), narrow_to_f32(full.c), narrow_to_f32(full.d),
                       narrow_to_f32(full.e / kUnitsPerPoint), narrow_to_f32(full.f / kUnitsPerPoint)};
      out.x0 = cx;
      out.y0 = cy;
      // Every point of the box lies within its diagonal of the centre.
      out.reach = std::hypot(w_pt, h_pt) + 1;
      break;
    }
  }
  ConvertedPaint result;
  result.paint = std::shared_ptr<const Gradient>(std::move(gradient));
  return result;
}

void set_fill_paint(Surface& surface, const ConvertedPaint& paint, FillRule rule) {
  const float opacity = paint.opacity / 255.0f;
  if (const auto* c = std::get_if<Color>(&paint.paint)) {
    Color color = *c;
    color.alpha = opacity;
    surface.set_fill(color, rule);
  } else if (const auto* g = std::get_if<std::shared_ptr<const Gradient>>(&paint.paint)) {
    surface.set_fill_gradient(*g, opacity, rule);
  } else {
    surface.set_fill_tiling(std::get<TilingPaint>(paint.paint), opacity, rule);
  }
}

library::SourceResult<Stroke> convert_stroke(ExportContext& ctx, const library::FixedStroke& stroke, bool for_text,
                                             const DrawState& state, const library::Shape* shape) {
  LW_TRY(ConvertedPaint paint, convert_paint(ctx, stroke.paint, for_text, state, shape, true));
  Stroke out;
  if (auto* c = std::get_if<Color>(&paint.paint)) {
    out.color = *c;
  } else if (auto* g = std::get_if<std::shared_ptr<const Gradient>>(&paint.paint)) {
    out.gradient = *g;
  } else {
    out.tiling = std::get<TilingPaint>(paint.paint);
  }
  out.color.alpha = paint.opacity / 255.0f;
  out.thickness = narrow_to_f32(stroke.thickness / kUnitsPerPoint);
  out.cap = static_cast<LineCap>(stroke.cap);
  out.join = static_cast<LineJoin>(stroke.join);
  out.miter_limit = narrow_to_f32(stroke.miter_limit);
  if (stroke.dash) {
    Dash d;
    for (double len : stroke.dash->array) d.lengths.push_back(narrow_to_f32(len / kUnitsPerPoint));
    d.phase = narrow_to_f32(stroke.dash->phase / kUnitsPerPoint);
    out.dash = std::move(d);
  }
  return out;
}

}  // namespace orvel::pdf
