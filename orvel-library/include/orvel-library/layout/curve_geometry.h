// Paths of straight, quadratic and cubic segments, and where they cross a
// horizontal line: what evading text decorations ask of glyph outlines.
//
//   CurvePath path;  // filled by a glyph path builder
//   std::vector<double> xs;
//   path_horizontal_crossings(path, y, x_from, x_to, xs);
//
// Contract: a path is a plain value in frame coordinates (y downwards).
// Every subpath starts with a move; a segment before any move starts at
// the origin. A close adds the straight segment back to the subpath's
// start. Crossings are exact roots of the segment's polynomial within its
// parameter range [0, 1] (a tolerance of 1e-9 admits the ends); a segment
// lying on the line crosses it nowhere. Nothing here allocates except the
// appends to the caller's vectors.
#pragma once

#include <cstdint>
#include <vector>

#include "orvel-library/layout/geometry.h"

namespace orvel::library {

struct PathElement {
  enum class Kind : uint8_t { Move, Line, Quad, Cubic, Close };
  Kind kind = Kind::Move;
  // Move, Line: p[0]; Quad: control p[0], end p[1]; Cubic: controls p[0]
  // and p[1], end p[2].
  Point p[3];
};

struct CurvePath {
  std::vector<PathElement> elements;

  void move_to(Point p) { elements.push_back({PathElement::Kind::Move, {p, {}, {}}}); }
  void line_to(Point p) { elements.push_back({PathElement::Kind::Line, {p, {}, {}}}); }
  void quad_to(Point c, Point p) { elements.push_back({PathElement::Kind::Quad, {c, p, {}}}); }
  void cubic_to(Point c1, Point c2, Point p) {
    elements.push_back({PathElement::Kind::Cubic, {c1, c2, p}});
  }
  void close() { elements.push_back({PathElement::Kind::Close, {}}); }
};

// Appends the x of every point where a segment of `path` meets the line at
// height `y`, keeping those within [x_from, x_to]; unsorted.
void path_horizontal_crossings(const CurvePath& path, double y, double x_from, double x_to,
                               std::vector<double>& out);

// The real roots of a·t³ + b·t² + c·t + d in [0, 1], appended; lower
// degrees when the leading coefficients vanish.
void polynomial_roots_in_unit(double a, double b, double c, double d, std::vector<double>& out);

}  // namespace orvel::library
