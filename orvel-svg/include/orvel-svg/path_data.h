// SVG path data from shapes, clip curves and glyph outlines.
//
//   PathDataBuilder b("M 0 0", 1.0);
//   b.line_to({0, 1270}); b.line_to({2540, 1270}); b.close();
//   b.text();   // "M 0 0v 10h 20Z "
//
// Contract: every command after the initial absolute move is relative to
// the current point; a difference is multiplied by the builder's scale and
// divided by 127 (points are raw units). A NaN difference counts as 0. A
// move or line of no distance writes nothing, a line along one axis is
// "h" or "v"; each command letter is followed by one blank, its numbers by
// single blanks, and "Z " closes. `geometry_path_data` is memoized for the
// process, keyed by the geometry's value, and safe from any thread.
#pragma once

#include <string>

#include "orvel-library/layout/frame_item.h"

namespace orvel::svg {

class PathDataBuilder {
 public:
  PathDataBuilder(std::string start_text, double scale, library::Point start = {})
      : text_(std::move(start_text)), start_(start), scale_(scale) {}

  void move_to(library::Point p);
  void line_to(library::Point p);
  void quad_to(library::Point c, library::Point p);
  void cubic_to(library::Point c1, library::Point c2, library::Point p);
  void close();

  const std::string& text() const { return text_; }
  std::string take() && { return std::move(text_); }
  // Whether any command reached the builder since it was made.
  bool received() const { return received_; }

 private:
  void append_delta(library::Point p);
  std::string text_;
  library::Point start_;
  library::Point current_;
  double scale_;
  bool received_ = false;
};

// "M tx ty" (points), then the curve's items relative from the origin: the
// curve moved by (tx, ty) when it starts with a move.
std::string curve_path_data(library::Point translation, const library::Curve& curve);

// The "d" text of a shape's geometry: lines and rectangles from the
// origin, curves through `curve_path_data` at (0, 0).
std::string geometry_path_data(const library::Geometry& geometry);

}  // namespace orvel::svg
