/*
 * Turns path text, rectangles and ellipses into lists of absolute segments, and measures or maps
 * such lists. The parser walks the text once, carrying the current point, the subpath start and
 * the last control point from one command to the next, and returns what it has built when a
 * command's arguments do not parse. A segment stores its end but not its start, so append_arc has
 * to be given the current point. Boxes and mappings treat a cubic's control points like its end
 * point.
 */
#include "path_data.h"

#include <cmath>

#include "values.h"

namespace orvel::library::svg {

namespace {

using K = SvgSegment::Kind;
constexpr double kPi = 3.14159265358979323846;

SvgSegment move(double x, double y) { return {K::Move, 0, 0, 0, 0, x, y}; }
SvgSegment line(double x, double y) { return {K::Line, 0, 0, 0, 0, x, y}; }
SvgSegment cubic(double x1, double y1, double x2, double y2, double x, double y) {
  return {K::Cubic, x1, y1, x2, y2, x, y};
}
// The zeros are filler, not a point: transformed_bounds skips this kind, or the origin would
// stretch the box.
SvgSegment close() { return {K::Close, 0, 0, 0, 0, 0, 0}; }

bool is_command(char c) { return std::string_view("MmLlHhVvCcSsQqTtAaZz").find(c) != std::string_view::npos; }

// Takes exactly one character, so flags may be packed against the next number: in "a5 5 0 0110 10"
// the run "0110" gives large 0, sweep 1 and x 10.
std::optional<bool> take_flag(std::string_view& s) {
  if (s.empty() || (s.front() != '0' && s.front() != '1')) return std::nullopt;
  bool f = s.front() == '1';
  s.remove_prefix(1);
  skip_comma_space(s);
  return f;
}

// The numbers of one command's argument group, or false at a malformed one.
bool take_args(std::string_view& s, double* out, int n) {
  for (int i = 0; i < n; ++i) {
    auto v = take_number(s);
    if (!v) return false;
    out[i] = *v;
    // The separator after the last number goes too, so the parser's loop next sees a command
    // letter or another group.
    skip_comma_space(s);
  }
  return true;
}

}  // namespace

void append_arc(std::vector<SvgSegment>& out, double x0, double y0, double rx, double ry, double angle_deg,
                bool large, bool sweep, double x, double y) {
  // An arc that ends where it starts adds no segment, and has no chord to place a centre by.
  if (x0 == x && y0 == y) return;
  rx = std::fabs(rx), ry = std::fabs(ry);
  if (rx == 0 || ry == 0) {
    out.push_back(line(x, y));
    return;
  }
  double phi = angle_deg * kPi / 180, cp = std::cos(phi), sp = std::sin(phi);
  double dx = (x0 - x) / 2, dy = (y0 - y) / 2;
  // Half the chord, turned into the ellipse's own axes. There the chord's midpoint is the origin,
  // the start is (x1p, y1p) and the end is its negative.
  double x1p = cp * dx + sp * dy, y1p = -sp * dx + cp * dy;
  double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  // Radii too small to reach both ends grow together until they just do. From (0, 0) to (10, 0)
  // with radius 2, lambda is 25 / 4 = 6.25, so both are scaled by 2.5 to 5.
  if (lambda > 1) {
    double s = std::sqrt(lambda);
    rx *= s, ry *= s;
  }
  double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // After scaling, num is zero up to rounding and may come out slightly negative; the max keeps
  // the root from becoming NaN.
  double coef = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
  // Two centres fit the same ends and radii, one on each side of the chord; the two flags together
  // pick the side.
  if (large == sweep) coef = -coef;
  double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  double cx = cp * cxp - sp * cyp + (x0 + x) / 2, cy = sp * cxp + cp * cyp + (y0 + y) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  double t1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double dt = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  // atan2 gives the shorter way round, from -pi to pi. The sweep flag fixes the direction instead:
  // with sweep set, a dt of -90 degrees becomes 270.
  if (!sweep && dt > 0) dt -= 2 * kPi;
  if (sweep && dt < 0) dt += 2 * kPi;
  // The small tolerance stops rounding from adding a piece: a half turn a hair above 2 quarters
  // still gives 2, not 3. A tiny arc still gets one piece, which keeps the division below valid.
  int n = static_cast<int>(std::ceil(std::fabs(dt) / (kPi / 2) - 1e-9));
  if (n < 1) n = 1;
  // The handle length as a share of the tangent, about 0.5523 for a quarter turn. A negative step
  // makes k negative, so the handles still point along the travel.
  double step = dt / n, k = 4.0 / 3.0 * std::tan(step / 4);
  auto point = [&](double t, double& px, double& py, double& tx, double& ty) {
    double ct = std::cos(t), st = std::sin(t);
    px = cx + rx * ct * cp - ry * st * sp;
    py = cy + rx * ct * sp + ry * st * cp;
    tx = -rx * st * cp - ry * ct * sp;
    ty = -rx * st * sp + ry * ct * cp;
  };
  double ax, ay, atx, aty;
  point(t1, ax, ay, atx, aty);
  for (int i = 1; i <= n; ++i) {
    double bx, by, btx, bty;
    point(t1 + step * i, bx, by, btx, bty);
    // The last piece ends on the given point itself, so rounding leaves no gap before the next
    // segment.
    if (i == n) bx = x, by = y;
    out.push_back(cubic(ax + k * atx, ay + k * aty, bx - k * btx, by - k * bty, bx, by));
    ax = bx, ay = by, atx = btx, aty = bty;
  }
}

// Each turn of the loop handles one argument group, and a group without a letter repeats cmd. "M0
// 0 10 0 10 10z" gives a move, two lines and a close.
std::vector<SvgSegment> parse_path_data(std::string_view s) {
  std::vector<SvgSegment> out;
  double cx = 0, cy = 0, sx = 0, sy = 0;  // current point, subpath start
  double lcx = 0, lcy = 0;                // last control point, for S and T
  char prev = 0;
  char cmd = 0;
  s = trim(s);
  while (!s.empty()) {
    if (is_command(s.front())) {
      cmd = s.front();
      s.remove_prefix(1);
      skip_comma_space(s);
    } else if (cmd == 0 || cmd == 'z' || cmd == 'Z') {
      break;  // numbers without a command
    }
    bool rel = cmd >= 'a' && cmd <= 'z';
    char up = static_cast<char>(rel ? cmd - 32 : cmd);
    double ox = rel ? cx : 0, oy = rel ? cy : 0;
    double a[7];
    if (up != 'Z' && out.empty() && up != 'M') break;  // a path starts with a move
    switch (up) {
      case 'M':
        if (!take_args(s, a, 2)) return out;
        cx = sx = ox + a[0], cy = sy = oy + a[1];
        out.push_back(move(cx, cy));
        cmd = rel ? 'l' : 'L';  // further pairs are lines
        break;
      case 'L':
        if (!take_args(s, a, 2)) return out;
        cx = ox + a[0], cy = oy + a[1];
        out.push_back(line(cx, cy));
        break;
      case 'H':
        if (!take_args(s, a, 1)) return out;
        cx = ox + a[0];
        out.push_back(line(cx, cy));
        break;
      case 'V':
        if (!take_args(s, a, 1)) return out;
        cy = oy + a[0];
        out.push_back(line(cx, cy));
        break;
      case 'C':
        if (!take_args(s, a, 6)) return out;
        out.push_back(cubic(ox + a[0], oy + a[1], ox + a[2], oy + a[3], ox + a[4], oy + a[5]));
        lcx = ox + a[2], lcy = oy + a[3];
        cx = ox + a[4], cy = oy + a[5];
        break;
      case 'S': {
        if (!take_args(s, a, 4)) return out;
        bool smooth = prev == 'C' || prev == 'S';
        // Mirrors the last control point in the current point: at (10, 0) with the last one at (8,
        // 4) the new one is (12, -4). After other commands it is the current point itself.
        double x1 = smooth ? 2 * cx - lcx : cx, y1 = smooth ? 2 * cy - lcy : cy;
        out.push_back(cubic(x1, y1, ox + a[0], oy + a[1], ox + a[2], oy + a[3]));
        lcx = ox + a[0], lcy = oy + a[1];
        cx = ox + a[2], cy = oy + a[3];
        break;
      }
      case 'Q':
      case 'T': {
        double qx, qy, x, y;
        if (up == 'Q') {
          if (!take_args(s, a, 4)) return out;
          qx = ox + a[0], qy = oy + a[1], x = ox + a[2], y = oy + a[3];
        } else {
          if (!take_args(s, a, 2)) return out;
          bool smooth = prev == 'Q' || prev == 'T';
          qx = smooth ? 2 * cx - lcx : cx, qy = smooth ? 2 * cy - lcy : cy;
          x = ox + a[0], y = oy + a[1];
        }
        // The same curve as a cubic, each control point two thirds of the way from an end to q.
        // From (0, 0) by (3, 3) to (6, 0) they are (2, 2) and (4, 2).
        out.push_back(cubic(cx + 2.0 / 3 * (qx - cx), cy + 2.0 / 3 * (qy - cy), x + 2.0 / 3 * (qx - x),
                            y + 2.0 / 3 * (qy - y), x, y));
        // Keeps the quadratic's own control point, not the cubic's, since a following T mirrors
        // that one.
        lcx = qx, lcy = qy;
        cx = x, cy = y;
        break;
      }
      case 'A': {
        if (!take_args(s, a, 3)) return out;
        auto large = take_flag(s);
        // A failed first flag leaves sweep empty as well, so the single test below covers both.
        auto sweep = large ? take_flag(s) : std::nullopt;
        if (!sweep || !take_args(s, a + 3, 2)) return out;
        double x = ox + a[3], y = oy + a[4];
        append_arc(out, cx, cy, a[0], a[1], a[2], *large, *sweep, x, y);
        cx = x, cy = y;
        break;
      }
      case 'Z':
        out.push_back(close());
        // Drawing goes on from the subpath's start, which a relative command after the close
        // counts from.
        cx = sx, cy = sy;
        break;
      default: return out;
    }
    prev = up;
  }
  return out;
}

// Either radius at zero or below gives square corners. The radii are used as given, so they must
// not exceed half the width and height.
std::vector<SvgSegment> rect_path(double x, double y, double w, double h, double rx, double ry) {
  std::vector<SvgSegment> out;
  if (rx <= 0 || ry <= 0) {
    out = {move(x, y), line(x + w, y), line(x + w, y + h), line(x, y + h), close()};
    return out;
  }
  constexpr double k = 0.5522847498307936;
  double kx = rx * k, ky = ry * k;
  out.push_back(move(x + rx, y));
  out.push_back(line(x + w - rx, y));
  out.push_back(cubic(x + w - rx + kx, y, x + w, y + ry - ky, x + w, y + ry));
  out.push_back(line(x + w, y + h - ry));
  out.push_back(cubic(x + w, y + h - ry + ky, x + w - rx + kx, y + h, x + w - rx, y + h));
  out.push_back(line(x + rx, y + h));
  out.push_back(cubic(x + rx - kx, y + h, x, y + h - ry + ky, x, y + h - ry));
  out.push_back(line(x, y + ry));
  out.push_back(cubic(x, y + ry - ky, x + rx - kx, y, x + rx, y));
  out.push_back(close());
  return out;
}

std::vector<SvgSegment> ellipse_path(double cx, double cy, double rx, double ry) {
  constexpr double k = 0.5522847498307936;
  double kx = rx * k, ky = ry * k;
  return {move(cx + rx, cy),
          cubic(cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry),
          cubic(cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy),
          cubic(cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry),
          cubic(cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy),
          close()};
}

void Bounds::add(double x, double y) {
  // The first point sets both corners; otherwise the initial zeros would count as a point.
  if (empty) {
    x0 = x1 = x, y0 = y1 = y;
    empty = false;
    return;
  }
  x0 = std::min(x0, x), x1 = std::max(x1, x);
  y0 = std::min(y0, y), y1 = std::max(y1, y);
}

Bounds transformed_bounds(const std::vector<SvgSegment>& segs, const SvgTransform& t) {
  Bounds b;
  auto add = [&](double x, double y) { b.add(t.a * x + t.c * y + t.e, t.b * x + t.d * y + t.f); };
  for (const SvgSegment& s : segs) {
    if (s.kind == K::Close) continue;
    if (s.kind == K::Cubic) add(s.x1, s.y1), add(s.x2, s.y2);
    add(s.x, s.y);
  }
  return b;
}

Bounds path_bounds(const std::vector<SvgSegment>& segs) { return transformed_bounds(segs, SvgTransform{}); }

std::vector<SvgSegment> transform_segments(std::vector<SvgSegment> segs, const SvgTransform& t) {
  if (t.is_identity()) return segs;
  auto map = [&](double& x, double& y) {
    // The new x waits in nx because the next line still needs the old one. With a 0, b 1, c -1, d
    // 0 and no shift, (2, 3) maps to (-3, 2).
    double nx = t.a * x + t.c * y + t.e;
    y = t.b * x + t.d * y + t.f;
    x = nx;
  };
  for (SvgSegment& s : segs) {
    if (s.kind == K::Cubic) map(s.x1, s.y1), map(s.x2, s.y2);
    map(s.x, s.y);
  }
  return segs;
}

}  // namespace orvel::library::svg
