// Bounding boxes of paths, filled or stroked.
//
//   CurvePath path;  // move, line, quad, cubic, close
//   Bounds fill = path_bounds(path);
//   StrokeGeometry s;
//   s.width = 2 * 127;
//   Bounds ink = stroke_bounds(path, s);
//
// Contract: `path_bounds` is exact: segments contribute their end points
// and, for curves, the extrema found from their derivative's roots, never
// their control points. `stroke_bounds` strokes the path, each curve split
// at its extrema and, unless caps and joins are both round, where it bends
// with a radius of half the width (where the inner edge folds over
// itself), so those points are met exactly; with the joins (miter
// within its limit, else bevel; round; bevel), caps (butt, round, square)
// and dash pattern of the style; the box encloses the stroked outline and
// stays within `kStrokeTolerance` of it. Dashes are placed by the length
// along the curves, measured by quadrature, so they do not drift over
// many curves. Dash patterns restart on every subpath; an odd count of
// lengths is repeated to make it even; a pattern whose lengths are all
// zero, negative or not finite strokes solid. An
// empty path, or a stroke of no width, gives an empty box. Both are pure;
// they allocate only scratch space for the call.
#pragma once

#include <span>

#include "orvel-library/layout/curve_geometry.h"
#include "orvel-library/visualize/stroke.h"

namespace orvel::library {

// 0.005 pt in raw units.
inline constexpr double kStrokeTolerance = 0.005 * 127.0;

struct Bounds {
  Point min{0, 0}, max{0, 0};
  bool empty = true;

  void add(Point p);
};

struct StrokeGeometry {
  double width = 0;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  double miter_limit = 4.0;
  std::span<const double> dash;  // dash and gap lengths; empty: solid
  double dash_phase = 0;
};

Bounds path_bounds(const CurvePath& path);
Bounds stroke_bounds(const CurvePath& path, const StrokeGeometry& stroke);

}  // namespace orvel::library
