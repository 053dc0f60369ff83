/*
 * Writes a shape as one SVG path element, turning its fill, stroke, transform and geometry into
 * attributes. write_shape drives the rest: write_fill and write_stroke both hand their paint to
 * write_paint_attr, which writes a colour as text or registers a gradient or tiling in
 * SvgExportState and writes a url reference to the returned id. The definitions behind those ids
 * are not written here, so the same state has to be written out later for the references to
 * resolve. Attributes go straight into the open start tag, so they appear in the order of the
 * calls.
 */
#include "orvel-svg/shapes.h"

#include <cmath>
#include <limits>

#include "orvel-library/visualize/color.h"
#include "orvel-library/visualize/gradient.h"
#include "orvel-library/layout/shape_bbox.h"
#include "orvel-pdf/paint_conversion.h"
#include "orvel-svg/paint_servers.h"
#include "orvel-svg/path_data.h"
#include "orvel-svg/text_forms.h"
#include "units.h"

namespace orvel::svg {

using library::Color;
using library::ColorSpace;
using library::ProcessColor;

namespace {

double round_to(double x, int digits) {
  double f = std::pow(10.0, digits);
  double scaled = x * f;
  return std::isfinite(scaled) ? std::round(scaled) / f : x;
}

void append_rounded(std::string& out, double x, int digits) { append_number(out, round_to(x, digits)); }

}  // namespace

// A spot colour shows its colorant's fallback lightened by the missing tint: tint 1 gives factor
// 0, tint 0.25 gives 0.75. A NaN tint acts like tint 0, and a spot colour with a null colorant
// uses its process value.
ProcessColor shown_color(const Color& c) {
  if (c.kind == library::ColorKind::Process || !c.colorant) return c.process;
  double factor = std::isnan(c.tint) ? 1.0 : 1.0 - c.tint;
  return library::color_lighten_by(c.colorant->fallback, factor);
}

// Brings a hue in degrees into the range above -180 up to and including 180: 270 becomes -90, 190
// becomes -170, and both 180 and -180 give 180.
float normalize_hue(float h) { return h - 360.0f * std::ceil((h + 180.0f) / 360.0f - 1.0f); }

std::string color_text(const Color& color) {
  ProcessColor c = shown_color(color);
  std::string out;
  float alpha = c.c[3];
  switch (c.space) {
    case ColorSpace::Luma:
    case ColorSpace::Rgb:
    case ColorSpace::Cmyk:
    // These four spaces return here, past the shared alpha and closing parenthesis below, so the
    // hex text has to be a complete value by itself.
    case ColorSpace::Hsv: return library::color_to_hex(c);
    case ColorSpace::Oklab:
      out = "oklab(";
      // Lightness is held as a fraction and written as a percentage, so 0.5 becomes "50%".
      append_rounded(out, c.c[0] * 100.0, 3);
      out += "% ";
      append_rounded(out, c.c[1], 5);
      out += ' ';
      append_rounded(out, c.c[2], 5);
      break;
    case ColorSpace::Oklch:
      out = "oklch(";
      append_rounded(out, c.c[0] * 100.0, 3);
      out += "% ";
      append_rounded(out, c.c[1], 5);
      out += ' ';
      append_rounded(out, normalize_hue(c.c[2]), 5);
      break;
    case ColorSpace::LinearRgb:
      out = "color(srgb-linear ";
      append_rounded(out, c.c[0], 5);
      out += ' ';
      append_rounded(out, c.c[1], 5);
      out += ' ';
      append_rounded(out, c.c[2], 5);
      break;
    case ColorSpace::Hsl:
      out = alpha == 1.0f ? "hsl(" : "hsla(";
      append_rounded(out, normalize_hue(c.c[0]), 3);
      out += "deg ";
      append_rounded(out, c.c[1] * 100.0, 3);
      out += "% ";
      append_rounded(out, c.c[2] * 100.0, 3);
      break;
  }
  // The CSS functions take a missing alpha as 1, so it is written just when it differs, as in " /
  // 0.5".
  if (alpha != 1.0f) {
    out += " / ";
    append_rounded(out, alpha, 5);
  }
  out += ')';
  return out;
}

void write_color_attr(XmlWriter& w, std::string_view name, const Color& color) {
  w.attr(name, color_text(color));
}

namespace {

// The paint as a colour attribute, or as a reference to its paint server.
void write_paint_attr(SvgExportState& state, XmlWriter& w, std::string_view name, const library::Paint& paint,
                      double aspect_ratio, const library::Transform& transform) {
  if (const Color* color = paint.color()) {
    write_color_attr(w, name, *color);
  } else if (const auto* g = paint.gradient()) {
    // The id is fetched before raw_attr opens the value. The url form is a letter and hex digits
    // in fixed text, so it can skip escaping.
    const DefId id = register_gradient(state, *g, aspect_ratio, transform);
    append_def_url(w.raw_attr(name), id);
    w.close_attr();
  } else if (const auto* t = paint.tiling()) {
    // Registering draws the cell into a writer of its own, never into `w`.
    const DefId id = register_tiling(state, *t, transform);
    append_def_url(w.raw_attr(name), id);
    w.close_attr();
  } else {
    // A paint holding neither a colour, a gradient nor a tiling paints nothing.
    w.attr(name, "none");
  }
}

}  // namespace

void write_fill(SvgExportState& state, XmlWriter& w, const library::Paint& paint, library::FillRule rule,
                double aspect_ratio, const library::Transform& paint_transform) {
  write_paint_attr(state, w, "fill", paint, aspect_ratio, paint_transform);
  w.attr("fill-rule", rule == library::FillRule::EvenOdd ? "evenodd" : "nonzero");
}

void write_stroke(SvgExportState& state, XmlWriter& w, const library::FixedStroke& stroke, double aspect_ratio,
                  const library::Transform& paint_transform) {
  write_paint_attr(state, w, "stroke", stroke.paint, aspect_ratio, paint_transform);
  w.attr_number("stroke-width", stroke.thickness / kPt);
  using library::LineCap;
  using library::LineJoin;
  w.attr("stroke-linecap", stroke.cap == LineCap::Butt ? "butt" : stroke.cap == LineCap::Round ? "round" : "square");
  w.attr("stroke-linejoin",
         stroke.join == LineJoin::Miter ? "miter" : stroke.join == LineJoin::Round ? "round" : "bevel");
  // SVG rejects "inf" and limits below 1, and a rejected limit falls back
  // to 4: an unlimited miter becomes a limit no join reaches, and one below
  // 1 the limit 1, at which every join bevels as meant.
  double limit = stroke.miter_limit;
  // NaN compares false with everything, so it needs its own test to end up at 1.
  if (std::isnan(limit) || limit < 1) limit = 1;
  if (limit > 1e9) limit = 1e9;
  w.attr_number("stroke-miterlimit", limit);
  if (stroke.dash) {
    w.attr_number("stroke-dashoffset", stroke.dash->phase / kPt);
    // v is the writer's own output, so the lengths are appended in place and nothing else may be
    // written until close_attr. Dashes of 3 pt and 2 pt give "3 2".
    std::string& v = w.raw_attr("stroke-dasharray");
    bool first = true;
    for (double len : stroke.dash->array) {
      if (!first) v.push_back(' ');
      first = false;
      append_number(v, len / kPt);
    }
    w.close_attr();
  }
}

namespace {

// Width over height of the box the paint is laid over. A side of zero counts as one point, so a
// box 40 pt wide without height gives 40 and not infinity.
double aspect_ratio_of(const library::Shape& shape, const library::Paint& paint, const DrawState& ds) {
  auto [lo, hi] = library::shape_bbox(shape, true);
  double width = hi.x - lo.x, height = hi.y - lo.y;
  if (width == 0) width = kPt;
  if (height == 0) height = kPt;
  // A gradient explicitly relative to its parent takes the container's proportions; other paints
  // keep the shape's own.
  if (const auto* g = paint.gradient();
      g && *g && (*g)->relative == library::GradientRecord::Relative::Parent) {
    width = ds.size.x;
    height = ds.size.y;
  }
  // The container's sides skip the substitution for zero, so a 0 by 0 container reaches this line
  // as NaN and yields 0.
  double ratio = width / height;
  return std::isnan(ratio) ? 0.0 : ratio;
}

}  // namespace

void write_shape(SvgExportState& state, XmlWriter& w, const DrawState& ds, const library::Shape& shape) {
  w.start("path");
  if (shape.fill) {
    // The fill is laid over the shape alone, but keeps the proportions of
    // the box with the stroke, which the stroke's paint is laid over.
    write_fill(state, w, *shape.fill, shape.fill_rule, aspect_ratio_of(shape, *shape.fill, ds),
               paint_transform(ds, *shape.fill, shape, false));
  } else {
    // SVG fills a path black when the attribute is absent, so "none" has to be spelled out. A
    // missing stroke needs no such line, as its default is none.
    w.attr("fill", "none");
  }
  if (shape.stroke) {
    write_stroke(state, w, *shape.stroke, aspect_ratio_of(shape, shape.stroke->paint, ds),
                 paint_transform(ds, shape.stroke->paint, shape, true));
  }
  // An identity transform would change nothing, so the attribute is left out.
  if (!library::transform_is_identity(ds.transform)) {
    append_transform(w.raw_attr("transform"), ds.transform);
    w.close_attr();
  }
  w.raw_attr("d").append(geometry_path_data(shape.geometry));
  w.close_attr();
  w.end();
}

}  // namespace orvel::svg
