// How far a run of text reaches above and below its baseline, from the
// text's top-edge and bottom-edge settings.
//
// Both results are absolute lengths (units of 1/127 pt), positive for
// ordinary text: the bottom edge is a depth below the baseline. Every
// product that comes out infinite or NaN counts as 0, and so does a NaN
// sum. "bounds" measures what TextEdgeBounds names: nothing, one
// glyph of the font (its box read at most once per call), or a laid-out box
// given by its height and optional baseline.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "orvel-library/foundations/scalars.h"
#include "orvel-library/text/font.h"

namespace orvel::library {

enum class TopEdgeMetric : uint8_t { Ascender, CapHeight, XHeight, Baseline, Bounds };
enum class BottomEdgeMetric : uint8_t { Baseline, Descender, Bounds };

using TopEdge = std::variant<Length, TopEdgeMetric>;
using BottomEdge = std::variant<Length, BottomEdgeMetric>;

// The font metrics text edges read, as fractions of the font size (the
// descender normally negative).
struct TextEdgeMetrics {
  double units_per_em = 1000;
  double ascender = 0;
  double cap_height = 0;
  double x_height = 0;
  double descender = 0;
};

struct TextEdgeBounds {
  enum class Kind : uint8_t { Zero, Glyph, Box };
  Kind kind = Kind::Zero;
  GlyphId glyph = 0;
  double height = 0;               // Box: absolute length
  std::optional<double> baseline;  // Box: from the top

  static TextEdgeBounds zero() { return {}; }
  static TextEdgeBounds of_glyph(GlyphId g) { return {Kind::Glyph, g, 0, std::nullopt}; }
  static TextEdgeBounds of_box(double height, std::optional<double> baseline) {
    return {Kind::Box, 0, height, baseline};
  }
};

struct TextEdges {
  double top = 0;
  double bottom = 0;
};

TextEdges resolve_text_edge(const Font& font, const TextEdgeMetrics& metrics, const TopEdge& top,
                            const BottomEdge& bottom, double font_size, const TextEdgeBounds& bounds);

}  // namespace orvel::library
