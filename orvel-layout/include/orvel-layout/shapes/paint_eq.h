// Equality of the optional fixed strokes that borders and grid lines join
// by: paint, thickness, cap, join, dash pattern and miter limit, in that
// order.
//
// Contract: pure. A NaN met in a comparison stops with "float is NaN"; no
// stored length may hold one.
#pragma once

#include <optional>
#include <variant>

#include "orvel-library/visualize/paint.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::layout {

// Same kind, then equal colours, or the same (or an equal) gradient or
// tiling record.
bool paint_equal(const library::Paint& a, const library::Paint& b);
// Both absent, or neither dash pattern present, or equal lengths and phase.
bool dash_opt_eq(const std::optional<library::DashPattern<double, double>>& a,
                 const std::optional<library::DashPattern<double, double>>& b);
bool stroke_opt_eq(const std::optional<library::FixedStroke>& a,
                   const std::optional<library::FixedStroke>& b);

// One process colour with the same components on both sides, as on most
// borders' sides: read in place. A NaN component compares unequal here, so
// callers take the full comparison for it.
inline bool same_process_paint(const library::Paint& a, const library::Paint& b) {
  const library::Color* c = a.color();
  const library::Color* d = b.color();
  if (!c || !d || c->kind != library::ColorKind::Process || d->kind != library::ColorKind::Process)
    return false;
  const library::ProcessColor &x = c->process, &y = d->process;
  return x.space == y.space && x.c[0] == y.c[0] && x.c[1] == y.c[1] && x.c[2] == y.c[2] &&
         x.c[3] == y.c[3];
}

}  // namespace orvel::layout
