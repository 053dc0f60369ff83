// Path data: the `d` attribute and the basic shapes as segments of move,
// line, cubic and close in user units.
//
// Contract: relative commands, smooth curves, quadratics and horizontal and
// vertical lines become absolute moves, lines and cubics; an elliptical arc
// becomes cubics (at most a quarter turn each), a zero radius a line. Data
// that stops making sense ends the path at the last complete segment, as
// viewers draw it.
#pragma once

#include <string_view>
#include <vector>

#include "orvel-library/visualize/image/svg/tree.h"

namespace orvel::library::svg {

std::vector<SvgSegment> parse_path_data(std::string_view d);

// Arc from the current point (x0, y0) to (x, y), appended as cubics.
void append_arc(std::vector<SvgSegment>& out, double x0, double y0, double rx, double ry, double angle_deg,
                bool large, bool sweep, double x, double y);

std::vector<SvgSegment> rect_path(double x, double y, double w, double h, double rx, double ry);
std::vector<SvgSegment> ellipse_path(double cx, double cy, double rx, double ry);

struct Bounds {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty = true;
  void add(double x, double y);
  double width() const { return empty ? 0 : x1 - x0; }
  double height() const { return empty ? 0 : y1 - y0; }
};
// The box of the segments' points and control points (for bounding-box
// units, where the control hull of an arc's cubics is its own box).
Bounds path_bounds(const std::vector<SvgSegment>& segs);
Bounds transformed_bounds(const std::vector<SvgSegment>& segs, const SvgTransform& t);

std::vector<SvgSegment> transform_segments(std::vector<SvgSegment> segs, const SvgTransform& t);

}  // namespace orvel::library::svg
