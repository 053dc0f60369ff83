#include <algorithm>
#include <cmath>

#include "orvel-library/visualize/color.h"
#include "orvel-pdf/paint_conversion.h"

namespace orvel::pdf {

using EColor = library::Color;
using library::ColorSpace;

support::Result<EColor, std::string> mix_two_colors(const EColor& a, double wa, const EColor& b, double wb,
                                                    const library::GradientRecord& g) {
  double total = wa + wb;
  if (!(total > 0)) return support::err(std::string("sum of weights must be positive"));
  if (g.space_colorant) {
    library::TargetSpace target;
    target.colorant = g.space_colorant;
    auto ta = library::color_to_space(a, target);
    auto tb = library::color_to_space(b, target);
    // Stops the constructor accepted always convert; a stop that does not
    // counts as no ink rather than failing the page.
    double t1 = ta.ok() ? ta.value().tint : 0.0, t2 = tb.ok() ? tb.value().tint : 0.0;
    double tint = (t1 * wa + t2 * wb) / total;
    EColor out;
    out.kind = library::ColorKind::Spot;
    out.colorant = g.space_colorant;
    out.tint = std::isnan(tint) ? 0.0 : std::clamp(tint, 0.0, 1.0);
    return out;
  }
  library::ProcessSpace space = library::process_space_of(g.space);
  library::ProcessColor pa = library::process_color_to_space(library::color_as_process(a), space);
  library::ProcessColor pb = library::process_color_to_space(library::color_as_process(b), space);
  library::ColorQuad qa = library::color_components_normalized(pa), qb = library::color_components_normalized(pb);
  int hue = g.space == ColorSpace::Oklch ? 2 : (g.space == ColorSpace::Hsl || g.space == ColorSpace::Hsv) ? 0 : -1;
  if (hue >= 0 && std::fabs(qa.c[hue] - qb.c[hue]) > 180.0f) {
    // The shorter way round the hue circle.
    (qa.c[hue] < qb.c[hue] ? qa.c[hue] : qb.c[hue]) += 360.0f;
  }
  EColor out;
  out.process.space = pa.space;
  auto fa = static_cast<float>(wa), fb = static_cast<float>(wb), ft = static_cast<float>(total);
  for (int i = 0; i < 4; ++i) out.process.c[i] = (qa.c[i] * fa + qb.c[i] * fb) / ft;
  if (hue >= 0) out.process.c[hue] = library::wrap_hue(out.process.c[hue]);
  if (pa.space == ColorSpace::Luma) out.process.c[1] = out.process.c[3];  // luma keeps its alpha second
  return out;
}

EColor gradient_sample(const library::GradientRecord& g, double t) {
  const auto& stops = g.stops;
  if (stops.empty()) return EColor{};
  t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
  if (t <= stops.front().offset.v) return stops.front().color;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    double t0 = stops[i - 1].offset.v, t1 = stops[i].offset.v;
    if (t > t1) continue;
    if (t1 <= t0) return stops[i].color;
    double w = (t - t0) / (t1 - t0);
    auto mixed = mix_two_colors(stops[i - 1].color, 1.0 - w, stops[i].color, w, g);
    return mixed.ok() ? mixed.value() : stops[i].color;
  }
  return stops.back().color;
}

}  // namespace orvel::pdf
