#include "orvel-svg/paint_servers.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "orvel-library/foundations/format.h"
#include "orvel-library/foundations/hash.h"
#include "orvel-library/visualize/color.h"
#include "orvel-library/visualize/color_mix.h"
#include "orvel-library/visualize/gradient.h"
#include "orvel-library/layout/shape_bbox.h"
#include "orvel-pdf/paint_conversion.h"
#include "orvel-svg/path_data.h"
#include "orvel-svg/render.h"
#include "orvel-svg/shapes.h"
#include "orvel-svg/text_forms.h"
#include "orvel-utils/debug_expect.h"
#include "units.h"

namespace orvel::svg {

using library::Color;
using library::GradientRecord;
using library::Point;
using library::Transform;

namespace {

constexpr double kTau = 2 * std::numbers::pi;

// The floating remainder by `turn`, made non-negative; NaN becomes 0.
double reduce(double x, double turn) {
  double r = std::fmod(x, turn);
  if (r < 0) r += turn;
  return nan_zero(r);
}

Transform inverse_or_identity(const Transform& t) {
  return library::transform_invert(t).value_or(Transform::identity());
}

// The container's unit square placed back into the current coordinates.
Transform parent_box(const DrawState& ds) {
  const Transform inv = inverse_or_identity(ds.transform);
  const double w = ds.size.x / kPt, h = ds.size.y / kPt;
  return {inv.a * w, inv.b * w, inv.c * h, inv.d * h, inv.e, inv.f};
}

const library::Rc<GradientRecord>* gradient_of(const library::Paint& p) {
  return p.gradient();
}
const library::Rc<library::TilingRecord>* tiling_of(const library::Paint& p) {
  return p.tiling();
}

// ---- Keys ----

void hash_transform(utils::Hasher& h, const Transform& t) {
  for (double v : {t.a, t.b, t.c, t.d, t.e, t.f}) h.write_f64(v);
}

// Everything of the definition's key but the aspect ratio, which comes last.
utils::Hasher gradient_key_prefix(const GradientRecord& g) {
  utils::Hasher h;
  h.write_u8(static_cast<uint8_t>(g.kind));
  h.write_len(g.stops.size());
  for (const library::GradientStop& s : g.stops) {
    library::hash_color(h, s.color);
    h.write_f64(s.offset.v);
  }
  switch (g.kind) {
    case GradientRecord::Kind::Linear:
      h.write_f64(g.angle.rad);
      break;
    case GradientRecord::Kind::Radial:
      for (double v : {g.center[0].v, g.center[1].v, g.radius.v, g.focal_center[0].v,
                       g.focal_center[1].v, g.focal_radius.v})
        h.write_f64(v);
      break;
    case GradientRecord::Kind::Conic:
      for (double v : {g.angle.rad, g.center[0].v, g.center[1].v}) h.write_f64(v);
      break;
  }
  h.write_presence(static_cast<bool>(g.space_colorant));
  if (g.space_colorant)
    library::hash_color(h, Color{library::ColorKind::Spot, {}, g.space_colorant, 1.0});
  else
    h.write_u8(static_cast<uint8_t>(g.space));
  h.write_u8(static_cast<uint8_t>(g.relative));
  h.write_bool(g.anti_alias);
  return h;
}

// The key of `gradient` stretched to `aspect_ratio`. A record is hashed
// once per export: every later use copies the hasher it left and adds its
// ratio, the same bytes in the same order.
utils::Hash128 gradient_key(SvgExportState& state, const library::Rc<GradientRecord>& gradient,
                            double aspect_ratio) {
  auto it = state.gradient_key_prefixes.find(gradient.get());
  if (it == state.gradient_key_prefixes.end())
    it = state.gradient_key_prefixes.emplace(gradient.get(), std::pair{gradient, gradient_key_prefix(*gradient)}).first;
  utils::Hasher h = it->second.second;
  h.write_f64(aspect_ratio);
  return h.finish();
}

utils::Hash128 placed_key(char letter, utils::Hash128 base, const Transform& t) {
  utils::Hasher h;
  h.write_u32(static_cast<uint32_t>(letter));
  h.write_hash(base);
  hash_transform(h, t);
  return h.finish();
}

// ---- Colours ----

std::string hex_of(const Color& c) { return library::color_to_hex(shown_color(c)); }

std::string offset_text(double ratio) { return library::format_float_repr(ratio * 100, 2, false, "%"); }

// Both values are digits, signs, points, letters and "%" or "#": nothing
// to escape.
void write_stop(XmlWriter& w, double offset, const std::string& color) {
  w.start("stop");
  w.raw_attr("offset").append(offset_text(offset));
  w.close_attr();
  w.raw_attr("stop-color").append(color);
  w.close_attr();
  w.end();
}

library::ProcessColor srgb_of(const Color& c) { return library::color_to_srgb(shown_color(c)); }

// A colour of the gradient with its sRGB form, which the blend test needs
// for both ends of every segment and the stop's text needs again.
struct Shown {
  Color color;
  library::ProcessColor srgb;
};
Shown shown(Color c) {
  const library::ProcessColor srgb = srgb_of(c);
  return {std::move(c), srgb};
}

// How far a viewer's straight sRGB blend of the segment's ends lands from
// the gradient's own colour at the segment's middle.
float blend_error(const library::ProcessColor& own, const library::ProcessColor& lo, const library::ProcessColor& hi) {
  const library::TargetSpace srgb{library::ProcessSpace::Srgb, {}};
  const Color a{library::ColorKind::Process, lo, {}, 1.0};
  const Color b{library::ColorKind::Process, hi, {}, 1.0};
  const library::ProcessColor mix = library::mix_pair_in_space(a, 0.5f, b, 0.5f, srgb).process;
  float sum = 0;
  for (int k = 0; k < 3; ++k) {
    float d = own.c[k] * own.c[3] - mix.c[k] * mix.c[3];
    sum += d * d;
  }
  return std::sqrt(sum);
}

// The stops between one pair, halving each segment until the viewer's
// blend is close enough or the pair is cut into 64.
void intermediate_stops(const GradientRecord& g, const library::GradientStop& first,
                        const library::GradientStop& second, std::vector<WrittenStop>& out) {
  const double o0 = first.offset.v, delta = second.offset.v - first.offset.v;
  Shown lo = shown(first.color), hi = shown(second.color);
  uint64_t h = 1, m = 1;
  auto at = [&](uint64_t num, uint64_t den) {
    return o0 + delta * static_cast<double>(num) / static_cast<double>(den);
  };
  // Every segment's end is a point sampled before: the pair's end or the
  // middle of a segment cut on the way down. A cut keeps the cut segment's
  // end here, and the segment after an accepted one ends at the last kept
  // (one kept per level of cutting still open, so at most six). Offsets
  // are compared before a kept sample is reused: the formulas reach a point
  // through different fractions, equal but for offsets too close to tell
  // apart.
  struct Kept {
    double offset;
    Shown end;
  };
  Kept kept[6];
  int depth = 0;
  double hi_offset = second.offset.v;
  for (;;) {
    const double mid = o0 + delta * (static_cast<double>(h) - 0.5) / static_cast<double>(m);
    Shown middle = shown(library::gradient_sample(g, mid));
    const float error = blend_error(middle.srgb, lo.srgb, hi.srgb);
    if (error > 0.001f && m < 64) {
      m *= 2;
      h = 2 * h - 1;
      kept[depth++] = {hi_offset, std::move(hi)};
      hi_offset = at(h, m);
      hi = hi_offset == mid ? std::move(middle) : shown(library::gradient_sample(g, hi_offset));
      continue;
    }
    if (h >= m) return;
    out.push_back({at(h, m), hi.color, hi.srgb});
    lo = std::move(hi);
    const uint64_t p = h & (~h + 1);  // the largest power of two dividing h
    h /= p;
    m /= p;
    ++h;
    hi_offset = at(h, m);
    ORVEL_DEBUG_EXPECT(depth > 0, "a kept end for every segment after an accepted one");
    Kept& next = kept[--depth];
    hi = next.offset == hi_offset ? std::move(next.end) : shown(library::gradient_sample(g, hi_offset));
  }
}

bool same_process(const Color& a, const Color& b) {
  return a.kind == library::ColorKind::Process && b.kind == library::ColorKind::Process &&
         a.process.space == b.process.space && std::memcmp(a.process.c, b.process.c, sizeof a.process.c) == 0;
}

void write_stops(XmlWriter& w, const GradientRecord& g) {
  const library::TargetSpace space = library::gradient_color_space(g);
  for (const WrittenStop& s : written_stops(g)) {
    // A stop that cannot be converted into the gradient's space keeps its
    // own colour; one the conversion leaves as it was shows as the sRGB
    // already made.
    auto converted = library::color_to_space(s.color, space);
    const Color& c = converted ? *converted : s.color;
    write_stop(w, s.offset, same_process(c, s.color) ? library::color_to_hex(s.srgb) : hex_of(c));
  }
}

// ---- Definitions ----

void write_id(XmlWriter& w, DefId id) {
  append_def_id(w.raw_attr("id"), id);
  w.close_attr();
}

void write_href(XmlWriter& w, DefId target) {
  for (std::string_view name : {"href", "xlink:href"}) {
    std::string& v = w.raw_attr(name);
    v.push_back('#');
    append_def_id(v, target);
    w.close_attr();
  }
}

// An empty element that places the definition `target` by `t`.
void write_placed(XmlWriter& w, std::string_view element, std::string_view transform_attr, const Transform& t,
                  DefId id, DefId target) {
  w.start(element);
  append_transform(w.raw_attr(transform_attr), t);
  w.close_attr();
  write_id(w, id);
  write_href(w, target);
  w.end();
}

void write_linear(XmlWriter& w, const GradientRecord& g, double ratio) {
  w.attr("spreadMethod", "pad");
  w.attr("gradientUnits", "userSpaceOnUse");
  const double a = g.angle.rad;
  // In the unit square the box is squeezed to, so that the colour lines
  // stay perpendicular to the angle on the page.
  const double corrected = reduce(std::atan2(std::sin(a) / std::fabs(ratio), std::cos(a)), kTau);
  const double d = reduce(corrected / (std::numbers::pi / 180), 360);
  double x1 = 0, y1 = 0;
  if (d > 90 && d <= 180) {
    x1 = 1;
  } else if (d > 180 && d <= 270) {
    x1 = 1;
    y1 = 1;
  } else if (d > 270) {
    y1 = 1;
  }
  const double reach = std::fabs(std::sin(corrected)) + std::fabs(std::cos(corrected));
  w.attr_number("x1", x1);
  w.attr_number("y1", y1);
  w.attr_number("x2", x1 + std::cos(corrected) * reach);
  w.attr_number("y2", y1 + std::sin(corrected) * reach);
  write_stops(w, g);
}

void write_radial(XmlWriter& w, const GradientRecord& g) {
  w.attr("spreadMethod", "pad");
  w.attr("gradientUnits", "userSpaceOnUse");
  w.attr_number("cx", g.center[0].v);
  w.attr_number("cy", g.center[1].v);
  w.attr_number("r", g.radius.v);
  w.attr_number("fx", g.focal_center[0].v);
  w.attr_number("fy", g.focal_center[1].v);
  w.attr_number("fr", g.focal_radius.v);
  write_stops(w, g);
}

utils::Hash128 wedge_key(const ConicWedge& wedge) {
  utils::Hasher h;
  for (double v : {wedge.cx, wedge.cy, wedge.start_angle, wedge.end_angle}) h.write_f64(v);
  library::hash_color(h, wedge.first);
  library::hash_color(h, wedge.second);
  return h.finish();
}

void write_conic(SvgExportState& state, XmlWriter& w, const GradientRecord& g, double ratio) {
  w.attr("viewBox", "0 0 1 1");
  w.attr("preserveAspectRatio", "none");
  w.attr("patternUnits", "userSpaceOnUse");
  w.attr("width", "2");
  w.attr("height", "2");
  w.attr("x", "-0.5");
  w.attr("y", "-0.5");
  const double cx = g.center[0].v, cy = g.center[1].v;
  const Point c{(cx + 0.5) / 2, (cy + 0.5) / 2};
  auto phi = [&](int k) {
    const double theta = g.angle.rad + k * (std::numbers::pi / 180);
    return reduce(std::atan2(std::sin(theta) * std::fabs(ratio), std::cos(theta)), kTau);
  };
  // Opposite the edge's direction, one view-box unit from the centre.
  auto wedge_point = [&](double angle) {
    return Point{(cx - 2 * std::cos(angle) + 0.5) / 2, (cy - 2 * std::sin(angle) + 0.5) / 2};
  };
  double from = phi(0);
  for (int i = 0; i < 360; ++i) {
    const double to = phi(i + 1);
    const Point p = wedge_point(from), q = wedge_point(to);
    // Points are in view-box units: a scale of one point keeps them so.
    PathDataBuilder b("M 0 0", kPt);
    b.move_to({c.x, c.y});
    b.line_to({p.x, p.y});
    std::string path = std::move(b).take();
    path.append("a 1 1 0 0 1 ");
    append_number(path, q.x - p.x);
    path.push_back(' ');
    append_number(path, q.y - p.y);
    path.append("Z ");
    ConicWedge wedge{cx, cy, -from, -to, library::gradient_sample(g, i / 360.0),
                     library::gradient_sample(g, (i + 1) / 360.0)};
    const utils::Hash128 key = wedge_key(wedge);
    state.conic_wedges.get_or_insert(key, [&] { return wedge; });
    w.start("path");
    w.raw_attr("d").append(path);
    w.close_attr();
    append_def_url(w.raw_attr("fill"), state.conic_wedges.id(key));
    w.close_attr();
    w.attr("stroke", "none");
    w.attr("shape-rendering", "optimizeSpeed");
    w.end();
    from = to;
  }
}

library::Size cell_box(const library::TilingRecord& t) {
  return {nan_zero(t.size[0] + t.spacing[0]), nan_zero(t.size[1] + t.spacing[1])};
}

void write_cell(SvgExportState& state, XmlWriter& w, const library::TilingRecord& t) {
  static const library::Frame kEmpty;
  write_frame({Transform::identity(), cell_box(t)}, state, w, t.frame ? *t.frame : kEmpty);
}

}  // namespace

std::vector<WrittenStop> written_stops(const GradientRecord& g) {
  std::vector<WrittenStop> out;
  const size_t n = g.stops.size();
  // Room for a pair's added stops without growing; more pairs grow it.
  out.reserve(n + 64);
  for (size_t i = 0; i < n; ++i) {
    out.push_back({g.stops[i].offset.v, g.stops[i].color, srgb_of(g.stops[i].color)});
    if (i + 1 < n && g.anti_alias && g.stops[i].offset.v < g.stops[i + 1].offset.v)
      intermediate_stops(g, g.stops[i], g.stops[i + 1], out);
  }
  return out;
}

Transform paint_transform(const DrawState& ds, const library::Paint& paint, const library::Shape& shape,
                          bool with_stroke) {
  if (const auto* g = gradient_of(paint)) {
    if ((*g)->relative == GradientRecord::Relative::Parent) return parent_box(ds);
    auto [lo, hi] = library::shape_bbox(shape, with_stroke);
    double x0 = nan_zero(lo.x), y0 = nan_zero(lo.y);
    double w = nan_zero(hi.x - lo.x), h = nan_zero(hi.y - lo.y);
    // A rectangle drawn with a negative side runs its paint its own way.
    if (shape.geometry.kind == library::Geometry::Kind::Rect) {
      if (shape.geometry.rect.x < 0) {
        x0 += w;
        w = -w;
      }
      if (shape.geometry.rect.y < 0) {
        y0 += h;
        h = -h;
      }
    }
    return {w == 0 ? 1 : w / kPt, 0, 0, h == 0 ? 1 : h / kPt, x0, y0};
  }
  if (const auto* t = tiling_of(paint); t && (*t)->relative == library::TilingRecord::Relative::Parent)
    return inverse_or_identity(ds.transform);
  return Transform::identity();
}

Transform text_paint_transform(const DrawState& ds, const library::Paint& paint) {
  if (const auto* g = gradient_of(paint); g && (*g)->relative != GradientRecord::Relative::Self)
    return parent_box(ds);
  if (const auto* t = tiling_of(paint); t && (*t)->relative != library::TilingRecord::Relative::Self)
    return inverse_or_identity(ds.transform);
  return Transform::identity();
}

DefId register_gradient(SvgExportState& state, const library::Rc<GradientRecord>& gradient, double aspect_ratio,
                        const Transform& transform) {
  const utils::Hash128 key = gradient_key(state, gradient, aspect_ratio);
  state.gradients.get_or_insert(key, [&] {
    return GradientDef{static_cast<uint8_t>(gradient->kind), gradient, aspect_ratio};
  });
  if (library::transform_is_identity(transform)) return state.gradients.id(key);
  const char letter = state.gradients.letter();
  const utils::Hash128 ref = placed_key(letter, key, transform);
  state.gradient_refs.get_or_insert(
      ref, [&] { return GradientRef{key, letter, transform, static_cast<uint8_t>(gradient->kind)}; });
  return state.gradient_refs.id(ref);
}

DefId register_tiling(SvgExportState& state, const library::Rc<library::TilingRecord>& tiling,
                      const Transform& transform) {
  utils::Hash128 key;
  if (auto it = state.tile_keys.find(tiling.get()); it != state.tile_keys.end()) {
    key = it->second.second;
  } else {
    // Drawing the cell registers whatever it paints, inner tilings first.
    XmlWriter cell(1024);
    cell.start("g");
    write_cell(state, cell, *tiling);
    const std::string text = std::move(cell).finish();
    const library::Size box = cell_box(*tiling);
    utils::Hasher h;
    h.write_f64(box.x);
    h.write_f64(box.y);
    h.write_f64(tiling->offset[0]);
    h.write_f64(tiling->offset[1]);
    h.write_str(text);
    key = h.finish();
    state.tile_keys.emplace(tiling.get(), std::pair{tiling, key});
  }
  state.tiles.get_or_insert(key, [&] { return TileDef{tiling}; });
  if (library::transform_is_identity(transform)) return state.tiles.id(key);
  const char letter = state.tiles.letter();
  const utils::Hash128 ref = placed_key(letter, key, transform);
  state.tiling_refs.get_or_insert(ref, [&] { return TilingRef{key, letter, transform}; });
  return state.tiling_refs.id(ref);
}

void write_gradient_defs(SvgExportState& state, XmlWriter& w) {
  auto entries = state.gradients.take();
  if (entries.empty()) return;
  w.start("defs");
  for (const auto& [key, def] : entries) {
    const GradientRecord& g = *def.gradient;
    switch (g.kind) {
      case GradientRecord::Kind::Linear:
        w.start("linearGradient");
        write_id(w, state.gradients.id(key));
        write_linear(w, g, def.aspect_ratio);
        break;
      case GradientRecord::Kind::Radial:
        w.start("radialGradient");
        write_id(w, state.gradients.id(key));
        write_radial(w, g);
        break;
      case GradientRecord::Kind::Conic:
        w.start("pattern");
        write_id(w, state.gradients.id(key));
        write_conic(state, w, g, def.aspect_ratio);
        break;
    }
    w.end();
  }
  w.end();
}

void write_gradient_refs(SvgExportState& state, XmlWriter& w) {
  auto entries = state.gradient_refs.take();
  if (entries.empty()) return;
  static constexpr std::string_view kElements[] = {"linearGradient", "radialGradient", "pattern"};
  w.start("defs");
  for (const auto& [key, ref] : entries)
    write_placed(w, kElements[ref.kind < 3 ? ref.kind : 0], ref.kind == 2 ? "patternTransform" : "gradientTransform",
                 ref.transform, state.gradient_refs.id(key), DefId{ref.base_letter, ref.base_key});
  w.end();
}

void write_conic_wedges(SvgExportState& state, XmlWriter& w) {
  auto entries = state.conic_wedges.take();
  if (entries.empty()) return;
  w.start("defs");
  for (const auto& [key, wedge] : entries) {
    w.start("linearGradient");
    write_id(w, state.conic_wedges.id(key));
    w.attr("gradientUnits", "objectBoundingBox");
    w.attr_number("x1", 2 - std::cos(wedge.start_angle) + wedge.cx);
    w.attr_number("y1", std::sin(wedge.start_angle) + wedge.cy);
    w.attr_number("x2", 2 - std::cos(wedge.end_angle) + wedge.cx);
    w.attr_number("y2", std::sin(wedge.end_angle) + wedge.cy);
    write_stop(w, 0, hex_of(wedge.first));
    write_stop(w, 1, hex_of(wedge.second));
    w.end();
  }
  w.end();
}

void write_tile_defs(SvgExportState& state, XmlWriter& w) {
  // Drawing the cells below registers their paints again; anything that
  // adds is already defined and is not written twice.
  auto entries = state.tiles.take();
  if (entries.empty()) return;
  w.start("defs");
  for (const auto& [key, def] : entries) {
    const library::TilingRecord& t = *def.tiling;
    const library::Size box = cell_box(t);
    w.start("pattern");
    write_id(w, state.tiles.id(key));
    w.attr_number("width", box.x / kPt);
    w.attr_number("height", box.y / kPt);
    w.attr_number("x", t.offset[0] / kPt);
    w.attr_number("y", t.offset[1] / kPt);
    w.attr("patternUnits", "userSpaceOnUse");
    std::string& view = w.raw_attr("viewBox");
    view.append("0 0 ");
    append_number(view, box.x / kPt);
    view.push_back(' ');
    append_number(view, box.y / kPt);
    w.close_attr();
    write_cell(state, w, t);
    w.end();
  }
  w.end();
}

void write_tiling_refs(SvgExportState& state, XmlWriter& w) {
  auto entries = state.tiling_refs.take();
  if (entries.empty()) return;
  w.start("defs");
  for (const auto& [key, ref] : entries)
    write_placed(w, "pattern", "patternTransform", ref.transform, state.tiling_refs.id(key),
                 DefId{ref.tile_letter, ref.tile_key});
  w.end();
}

}  // namespace orvel::svg
