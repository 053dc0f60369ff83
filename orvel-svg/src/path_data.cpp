/*
 * Turns lines, rectangles and curves into SVG path text made of relative commands in points. The
 * builder remembers the pen position and the start of the current subpath: a drawing call writes
 * the step from the pen to its points, then moves the pen. Finished text for a whole geometry is
 * cached under a hash of its kind and coordinates.
 */
#include "orvel-svg/path_data.h"

#include <cmath>

#include "orvel-svg/text_forms.h"
#include "orvel-utils/memo.h"
#include "units.h"

namespace orvel::svg {

using library::Point;

namespace {

}  // namespace

// Measures from the pen but leaves it where it is. The callers set current_ only after their last
// point, because SVG counts both control points and the end point of one curve from the same pen
// position.
void PathDataBuilder::append_delta(Point p) {
  append_number(text_, nan_zero((p.x - current_.x) * scale_) / kPt);
  text_.push_back(' ');
  append_number(text_, nan_zero((p.y - current_.y) * scale_) / kPt);
}

// A move of zero length writes no command, yet still records the subpath start that close()
// returns to.
void PathDataBuilder::move_to(Point p) {
  received_ = true;
  double dx = nan_zero((p.x - current_.x) * scale_), dy = nan_zero((p.y - current_.y) * scale_);
  if (dx != 0 || dy != 0) {
    text_.append("m ");
    append_delta(p);
  }
  start_ = current_ = p;
}

void PathDataBuilder::line_to(Point p) {
  received_ = true;
  double dx = nan_zero((p.x - current_.x) * scale_), dy = nan_zero((p.y - current_.y) * scale_);
  // The shortest command is chosen: from (0, 0) to (0, 20pt) dx is 0, so only a vertical step of
  // 20 is written. A line to the pen's own position writes nothing.
  if (dx != 0 && dy != 0) {
    text_.append("l ");
    append_delta(p);
  } else if (dx != 0) {
    text_.append("h ");
    append_number(text_, dx / kPt);
  } else if (dy != 0) {
    text_.append("v ");
    append_number(text_, dy / kPt);
  }
  current_ = p;
}

void PathDataBuilder::quad_to(Point c, Point p) {
  received_ = true;
  text_.append("q ");
  append_delta(c);
  text_.push_back(' ');
  append_delta(p);
  current_ = p;
}

void PathDataBuilder::cubic_to(Point c1, Point c2, Point p) {
  received_ = true;
  text_.append("c ");
  append_delta(c1);
  text_.push_back(' ');
  append_delta(c2);
  text_.push_back(' ');
  append_delta(p);
  current_ = p;
}

void PathDataBuilder::close() {
  received_ = true;
  text_.append("Z ");
  // After Z an SVG reader puts the pen back at the subpath's start; the next relative step would
  // be off if current_ did not follow.
  current_ = start_;
}

namespace {

void feed_curve(PathDataBuilder& b, const library::Curve& curve) {
  using Kind = library::CurveItem::Kind;
  for (const library::CurveItem& item : curve.items) {
    switch (item.kind) {
      case Kind::Move: b.move_to(item.p[0]); break;
      case Kind::Line: b.line_to(item.p[0]); break;
      case Kind::Cubic: b.cubic_to(item.p[0], item.p[1], item.p[2]); break;
      case Kind::Close: b.close(); break;
    }
  }
}

}  // namespace

std::string curve_path_data(Point translation, const library::Curve& curve) {
  // The translation goes into the one absolute command, ahead of the relative ones the builder
  // appends.
  std::string start = "M ";
  append_number(start, translation.x / kPt);
  start.push_back(' ');
  append_number(start, translation.y / kPt);
  // The builder counts from the origin, so the curve's own coordinates
  // come out relative to the translated start.
  PathDataBuilder b(std::move(start), 1.0, translation);
  feed_curve(b, curve);
  return std::move(b).take();
}

namespace {

std::string compute_geometry_path(const library::Geometry& g) {
  using Kind = library::Geometry::Kind;
  switch (g.kind) {
    case Kind::Line: {
      PathDataBuilder b("M 0 0", 1.0);
      b.line_to(g.line_to);
      return std::move(b).take();
    }
    // For 30pt by 20pt the steps are down 20, right 30 and up 20; close() draws the top edge. The
    // move to the origin adds no text.
    case Kind::Rect: {
      PathDataBuilder b("M 0 0", 1.0);
      b.move_to({0, 0});
      b.line_to({0, g.rect.y});
      b.line_to({g.rect.x, g.rect.y});
      b.line_to({g.rect.x, 0});
      b.close();
      return std::move(b).take();
    }
    case Kind::Curve: return curve_path_data({0, 0}, g.curve);
  }
  return "M 0 0";
}

// Whatever changes the path text must enter this key, or one geometry would get the cached text of
// another. The kind comes first, so a line to (3, 4) and a rectangle of 3 by 4 differ.
utils::Hash128 geometry_key(const library::Geometry& g) {
  utils::Hasher h;
  h.write_len(static_cast<uint64_t>(g.kind));
  switch (g.kind) {
    case library::Geometry::Kind::Line:
      h.write_f64(g.line_to.x);
      h.write_f64(g.line_to.y);
      break;
    case library::Geometry::Kind::Rect:
      h.write_f64(g.rect.x);
      h.write_f64(g.rect.y);
      break;
    case library::Geometry::Kind::Curve:
      h.write_len(g.curve.items.size());
      for (const library::CurveItem& item : g.curve.items) {
        h.write_len(static_cast<uint64_t>(item.kind));
        for (const Point& p : item.p) {
          h.write_f64(p.x);
          h.write_f64(p.y);
        }
      }
      break;
  }
  return h.finish();
}

}  // namespace

std::string geometry_path_data(const library::Geometry& geometry) {
  static utils::MemoCache<std::string> cache("svg_geometry_path");
  return utils::memoized(cache, geometry_key(geometry), [&] { return compute_geometry_path(geometry); });
}

}  // namespace orvel::svg
