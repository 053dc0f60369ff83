/*
 * Computes how far text reaches above and below its baseline. resolve_text_edge treats top and
 * bottom separately: each is a length or a metric, and the bounds metric answers from the glyph's
 * box, a given box or zero. Both results count outward from the baseline, so ink below it gives a
 * positive bottom. The two edges share one GlyphBoxOnce for the glyph case.
 */
#include "orvel-library/text/text_edge.h"
#include "orvel-utils/finite.h"

#include <cmath>

namespace orvel::library {

namespace {

using utils::finite_or_zero;

// 2pt + 0.5em at size 10 gives 7; a NaN total counts as zero.
double length_at(const Length& l, double size) {
  const double total = l.abs + finite_or_zero(l.em * size);
  return std::isnan(total) ? 0 : total;
}

// The glyph's box, read from the font at most once per call.
class GlyphBoxOnce {
 public:
  GlyphBoxOnce(const Font& font, GlyphId glyph) : font_(font), glyph_(glyph) {}
  const std::optional<GlyphBox>& get() {
    if (!read_) {
      box_ = font_.glyph_box(glyph_);
      read_ = true;
    }
    return box_;
  }

 private:
  const Font& font_;
  GlyphId glyph_;
  // Kept apart from box_ because an empty box is a valid answer too and must not cause a second
  // lookup.
  bool read_ = false;
  std::optional<GlyphBox> box_;
};

double top_bounds(const TextEdgeBounds& b, GlyphBoxOnce& box, double upem, double size) {
  switch (b.kind) {
    case TextEdgeBounds::Kind::Zero: return 0;
    case TextEdgeBounds::Kind::Glyph: {
      const auto& g = box.get();
      return g ? finite_or_zero(g->y_max / upem * size) : 0;
    }
    case TextEdgeBounds::Kind::Box: return b.baseline.value_or(b.height);
  }
  return 0;
}

double bottom_bounds(const TextEdgeBounds& b, GlyphBoxOnce& box, double upem, double size) {
  switch (b.kind) {
    case TextEdgeBounds::Kind::Zero: return 0;
    case TextEdgeBounds::Kind::Glyph: {
      const auto& g = box.get();
      return g ? -finite_or_zero(g->y_min / upem * size) : 0;
    }
    // Height 10 with baseline 7 splits into 7 above and 3 below; without a baseline the whole
    // height lies above.
    case TextEdgeBounds::Kind::Box: return b.baseline ? b.height - *b.baseline : 0;
  }
  return 0;
}

}  // namespace

TextEdges resolve_text_edge(const Font& font, const TextEdgeMetrics& m, const TopEdge& top,
                            const BottomEdge& bottom, double size, const TextEdgeBounds& bounds) {
  GlyphBoxOnce box(font, bounds.glyph);
  TextEdges out;
  if (const auto* l = std::get_if<Length>(&top)) {
    out.top = length_at(*l, size);
  } else {
    switch (std::get<TopEdgeMetric>(top)) {
      case TopEdgeMetric::Ascender: out.top = finite_or_zero(m.ascender * size); break;
      case TopEdgeMetric::CapHeight: out.top = finite_or_zero(m.cap_height * size); break;
      case TopEdgeMetric::XHeight: out.top = finite_or_zero(m.x_height * size); break;
      case TopEdgeMetric::Baseline: out.top = 0; break;
      case TopEdgeMetric::Bounds: out.top = top_bounds(bounds, box, m.units_per_em, size); break;
    }
  }
  if (const auto* l = std::get_if<Length>(&bottom)) {
    // A bottom length is measured upward, so it is negated: -3pt gives a bottom of 3.
    out.bottom = -length_at(*l, size);
  } else {
    switch (std::get<BottomEdgeMetric>(bottom)) {
      case BottomEdgeMetric::Baseline: out.bottom = 0; break;
      case BottomEdgeMetric::Descender: out.bottom = -finite_or_zero(m.descender * size); break;
      case BottomEdgeMetric::Bounds:
        out.bottom = bottom_bounds(bounds, box, m.units_per_em, size);
        break;
    }
  }
  // -0 and 0 are the same edge.
  out.top += 0.0;
  // Negating a zero above leaves -0; adding 0.0 makes it 0 and changes no other number.
  out.bottom += 0.0;
  return out;
}

}  // namespace orvel::library
