/*
 * Decides whether two paints, dash patterns or optional strokes are equal, by exact comparison
 * with no tolerance. A stroke comparison goes through its paint and dash, and a paint comparison
 * branches by kind into colour, gradient or tiling. Numbers compared through the shared helper
 * stop on NaN, but only if the comparison gets that far, so early exits and the order of fields
 * are part of the behaviour.
 */
#include "orvel-layout/shapes/paint_eq.h"

#include <cmath>
#include <variant>

#include "orvel-library/layout/frame_hash.h"
#include "support/expect.h"

namespace orvel::layout {

namespace {

bool num_eq(double a, double b) {
  // Without this check a NaN would quietly compare unequal, even to itself. 0 and -0 count as
  // equal.
  support::expect(!std::isnan(a) && !std::isnan(b), "float is NaN");
  return a == b;
}

}  // namespace

namespace {

bool ratio_eq(library::Ratio a, library::Ratio b) { return num_eq(a.v, b.v); }

bool gradient_equal(const library::GradientRecord& a, const library::GradientRecord& b) {
  using K = library::GradientRecord::Kind;
  if (a.kind != b.kind) return false;
  // A record shared by both sides is equal without a look at its numbers, so a NaN inside it is
  // not noticed here.
  if (&a == &b) return true;
  // Must come before the loop, which indexes both lists by the first one's length.
  if (a.stops.size() != b.stops.size()) return false;
  for (size_t i = 0; i < a.stops.size(); ++i)
    if (!library::color_eq(a.stops[i].color, b.stops[i].color) ||
        !ratio_eq(a.stops[i].offset, b.stops[i].offset))
      return false;
  // Only the geometry that the kind uses is compared: two linear gradients with different centers
  // can still be equal.
  switch (a.kind) {
    case K::Linear:
      if (!num_eq(a.angle.rad, b.angle.rad)) return false;
      break;
    case K::Radial:
      if (!ratio_eq(a.center[0], b.center[0]) || !ratio_eq(a.center[1], b.center[1]) ||
          !ratio_eq(a.radius, b.radius) || !ratio_eq(a.focal_center[0], b.focal_center[0]) ||
          !ratio_eq(a.focal_center[1], b.focal_center[1]) ||
          !ratio_eq(a.focal_radius, b.focal_radius))
        return false;
      break;
    case K::Conic:
      if (!num_eq(a.angle.rad, b.angle.rad) || !ratio_eq(a.center[0], b.center[0]) ||
          !ratio_eq(a.center[1], b.center[1]))
        return false;
      break;
  }
  // Once presence agrees, both colorants can be dereferenced below. The plain space counts only
  // when neither side has one.
  if (static_cast<bool>(a.space_colorant) != static_cast<bool>(b.space_colorant)) return false;
  if (a.space_colorant) {
    if (!library::spot_colorant_eq(*a.space_colorant, *b.space_colorant)) return false;
  } else if (a.space != b.space) {
    return false;
  }
  return a.relative == b.relative && a.anti_alias == b.anti_alias;
}

bool tiling_equal(const library::TilingRecord& a, const library::TilingRecord& b) {
  if (&a == &b) return true;
  // The hash stands in for the frame's content: equal hashes are taken as equal frames.
  if (library::tiling_frame_hash(a) != library::tiling_frame_hash(b)) return false;
  for (int i = 0; i < 2; ++i)
    if (!num_eq(a.size[i], b.size[i]) || !num_eq(a.spacing[i], b.spacing[i]) ||
        !num_eq(a.offset[i], b.offset[i]))
      return false;
  return a.relative == b.relative;
}

}  // namespace

bool paint_equal(const library::Paint& a, const library::Paint& b) {
  // With the kinds equal, an accessor that finds its value in `a` finds one in `b` too, so the
  // dereferences below need no test of `b`.
  if (a.kind() != b.kind()) return false;
  if (same_process_paint(a, b)) return true;
  if (const library::Color* c = a.color()) return library::color_eq(*c, *b.color());
  if (const auto* g = a.gradient()) return gradient_equal(**g, **b.gradient());
  return tiling_equal(**a.tiling(), **b.tiling());
}

bool dash_opt_eq(const std::optional<library::DashPattern<double, double>>& a,
                 const std::optional<library::DashPattern<double, double>>& b) {
  // Two absent patterns are equal; an absent one and a present one are not, even if the present
  // one is empty.
  if (!a || !b) return a.has_value() == b.has_value();
  // Arrays are compared as written, so [3] and [3, 3] differ.
  if (a->array.size() != b->array.size()) return false;
  for (size_t i = 0; i < a->array.size(); ++i)
    if (!num_eq(a->array[i], b->array[i])) return false;
  return num_eq(a->phase, b->phase);
}

bool stroke_opt_eq(const std::optional<library::FixedStroke>& a,
                   const std::optional<library::FixedStroke>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  // Two undashed strokes of one process colour, as every side of most
  // borders: their fields alone, in the same order, without the calls.
  if (!a->dash && !b->dash && same_process_paint(a->paint, b->paint))
    return num_eq(a->thickness, b->thickness) && a->cap == b->cap && a->join == b->join &&
           num_eq(a->miter_limit, b->miter_limit);
  // The order matters: with unequal thicknesses the chain ends before a NaN miter limit could stop
  // it. A reordering here has to be matched in the short form above.
  return paint_equal(a->paint, b->paint) && num_eq(a->thickness, b->thickness) &&
         a->cap == b->cap && a->join == b->join && dash_opt_eq(a->dash, b->dash) &&
         num_eq(a->miter_limit, b->miter_limit);
}

}  // namespace orvel::layout
