#include "orvel-library/layout/curve_bounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace orvel::library {

void Bounds::add(Point p) {
  if (std::isnan(p.x) || std::isnan(p.y)) return;
  if (empty) {
    min = max = p;
    empty = false;
    return;
  }
  min = {std::min(min.x, p.x), std::min(min.y, p.y)};
  max = {std::max(max.x, p.x), std::max(max.y, p.y)};
}

namespace {

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point scaled(Point a, double s) { return {a.x * s, a.y * s}; }
Point plus(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
double length(Point a) { return std::sqrt(a.x * a.x + a.y * a.y); }

struct Cubic {
  Point p0, p1, p2, p3;

  Point at(double t) const {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
  }
  Point derivative(double t) const {
    const double u = 1 - t;
    const double a = 3 * u * u, b = 6 * u * t, c = 3 * t * t;
    return {a * (p1.x - p0.x) + b * (p2.x - p1.x) + c * (p3.x - p2.x),
            a * (p1.y - p0.y) + b * (p2.y - p1.y) + c * (p3.y - p2.y)};
  }
  // Parameters in (0, 1) where x or y turns, ascending.
  void extrema(std::vector<double>& ts) const {
    ts.clear();
    auto axis = [&](double a0, double a1, double a2, double a3) {
      polynomial_roots_in_unit(0, -a0 + 3 * a1 - 3 * a2 + a3, 2 * (a0 - 2 * a1 + a2), a1 - a0, ts);
    };
    axis(p0.x, p1.x, p2.x, p3.x);
    axis(p0.y, p1.y, p2.y, p3.y);
    std::erase_if(ts, [](double t) { return !(t > 0 && t < 1); });
    std::sort(ts.begin(), ts.end());
  }
};

Cubic quad_as_cubic(Point p0, Point q, Point p2) {
  return {p0, lerp(p0, q, 2.0 / 3), lerp(p2, q, 2.0 / 3), p2};
}

// Calls `line(from, to)` and `cubic(c)` for every segment, `close()` at
// every close, and `move(p)` where a subpath starts.
template <class Move, class Line, class Curve, class Close>
void walk(const CurvePath& path, Move&& move, Line&& line, Curve&& curve, Close&& close) {
  Point start, cur;
  for (const PathElement& e : path.elements) {
    switch (e.kind) {
      case PathElement::Kind::Move:
        start = cur = e.p[0];
        move(cur);
        break;
      case PathElement::Kind::Line:
        line(cur, e.p[0]);
        cur = e.p[0];
        break;
      case PathElement::Kind::Quad:
        curve(quad_as_cubic(cur, e.p[0], e.p[1]));
        cur = e.p[1];
        break;
      case PathElement::Kind::Cubic:
        curve(Cubic{cur, e.p[0], e.p[1], e.p[2]});
        cur = e.p[2];
        break;
      case PathElement::Kind::Close:
        close();
        cur = start;
        break;
    }
  }
}

// ---- Stroking ----

struct Vertex {
  Point p;
  bool corner = true;  // a segment's end (the stroke's join), not a flattening step
  // The path's own directions arriving and leaving, where a curve gives
  // them; zero: the chord's.
  Point tin{}, tout{};
  // Where the way here from the previous vertex is a stretch of a curve
  // measured for dashes: the curve (an index, -1 for a straight way), its
  // parameters at both ends and the measured pieces it is made of. The
  // outline needs no piece: the ends, extrema and tight bends of a stretch
  // already bound its offset curves.
  int curve = -1;
  double t_from = 0;
  uint32_t steps_begin = 0, steps_end = 0;

  bool has_steps() const { return steps_end > steps_begin; }
};

// A piece of a curve's stretch: where it ends, its parameter there, its
// length from the previous piece's end and the curve's speed at both ends.
struct Step {
  Point p;
  double t;
  double len;
  double v_from, v_to;
};

// A curve with its derivative, a quadratic a·t² + b·t + c.
struct Measured {
  Cubic curve;
  Point a, b, c;

  explicit Measured(const Cubic& k)
      : curve(k),
        a(scaled(plus(sub(k.p3, k.p0), scaled(sub(k.p1, k.p2), 3)), 3)),
        b(scaled(plus(sub(k.p0, scaled(k.p1, 2)), k.p2), 6)),
        c(scaled(sub(k.p1, k.p0), 3)) {}

  Point velocity(double t) const { return plus(scaled(plus(scaled(a, t), b), t), c); }
  Point acceleration(double t) const { return plus(scaled(a, 2 * t), b); }
  double speed(double t) const { return length(velocity(t)); }
};

// The measured curves of the subpath being stroked.
struct Flattening {
  std::vector<Measured> curves;
  std::vector<Step> steps;

  void clear() {
    curves.clear();
    steps.clear();
  }
};

// The length of a curve between two parameters, by five-point
// Gauss-Legendre quadrature of its speed: on a stretch between extrema it
// is exact to far below the tolerance.
double arc_length(const Measured& m, double from, double to) {
  static constexpr std::array<std::pair<double, double>, 5> kNodes{{
      {0.0, 0.5688888888888889},
      {-0.5384693101056831, 0.4786286704993665},
      {0.5384693101056831, 0.4786286704993665},
      {-0.9061798459386640, 0.2369268850561891},
      {0.9061798459386640, 0.2369268850561891},
  }};
  const double mid = (from + to) / 2, half = (to - from) / 2;
  std::array<double, 5> speeds;
  for (size_t k = 0; k < kNodes.size(); ++k) speeds[k] = m.speed(mid + half * kNodes[k].first);
  double sum = 0;
  for (size_t k = 0; k < kNodes.size(); ++k) sum += kNodes[k].second * speeds[k];
  return sum * half;
}

// A thousandth of a point in raw units, a tenth of what the box may
// stray: how closely a dash's end is found along a curve.
inline constexpr double kLengthTolerance = 1e-3 * 127.0;

// Where, as a fraction of the piece, the length `s` of `len` is run: one
// Newton's step from the even guess on the cubic Hermite length through
// the piece's ends with the speeds `v0` and `v1` there (both times the
// piece's parameter span). The measured steps that follow do the rest.
double hermite_guess(double s, double len, double v0, double v1) {
  const double u = s / len, u2 = u * u, u3 = u2 * u;
  const double at = (u3 - 2 * u2 + u) * v0 + (3 * u2 - 2 * u3) * len + (u3 - u2) * v1;
  const double slope = (3 * u2 - 4 * u + 1) * v0 + (6 * u - 6 * u2) * len + (3 * u2 - 2 * u) * v1;
  const double next = u - (at - s) / slope;
  return next >= 0 && next <= 1 ? next : u;
}

// The parameter in the piece at which the curve has run `s` from the
// piece's start: a guess from the speeds at its ends, then Newton's steps
// on the measured length, kept inside the bracket by bisection where the
// speed fails. A step whose own error, about half the acceleration along
// the curve times the step squared, is far below the tolerance ends the
// search without measuring again.
double parameter_at_length(const Measured& m, double from, const Step& piece, double s) {
  const double span = piece.t - from;
  double lo = from, hi = piece.t;
  double t = from + span * hermite_guess(s, piece.len, piece.v_from * span, piece.v_to * span);
  double miss = arc_length(m, from, t) - s;
  for (int k = 0; k < 32 && !(std::abs(miss) <= kLengthTolerance); ++k) {
    (miss > 0 ? hi : lo) = t;
    const Point v = m.velocity(t);
    const double speed = length(v);
    const double step = miss / speed;
    double next = t - step;
    const bool inside = speed > 0 && next > lo && next < hi;
    if (!inside) next = (lo + hi) / 2;
    if (inside && std::abs(0.5 * step * step * dot(v, m.acceleration(t)) / speed) <= kLengthTolerance / 2)
      return next;
    // The length to the new guess is measured from the last one; going
    // back, the quadrature's span is negative and so is the length.
    miss += arc_length(m, t, next);
    t = next;
  }
  return t;
}

// A direction of unit length, zero where there is none.
Point unit_or_zero(Point d) {
  const double l = length(d);
  return l > 0 && std::isfinite(l) ? scaled(d, 1 / l) : Point{};
}

Point direction(const Cubic& c, double t) {
  Point d = c.derivative(t);
  // A control point on its end point stops the curve there, but it still
  // leaves toward the next distinct control point, and its caps face that
  // way. All four on one point: no direction (the chord's).
  if (d.x == 0 && d.y == 0) {
    if (t == 0) d = c.p2 != c.p0 ? sub(c.p2, c.p0) : sub(c.p3, c.p0);
    if (t == 1) d = c.p1 != c.p3 ? sub(c.p3, c.p1) : sub(c.p3, c.p0);
  }
  return unit_or_zero(d);
}

// Widens the box by the stroked outline of one polyline.
class Outliner {
 public:
  Outliner(const StrokeGeometry& s, Bounds& out)
      : s_(s), h_(s.width / 2), discs_(s.cap == LineCap::Round && s.join == LineJoin::Round), out_(out) {}

  // Whether the outline is the line's box grown by half the width.
  bool discs() const { return discs_; }

  // With discs: the outline of a line whose points span `line`.
  void grown(const Bounds& line) {
    if (line.empty) return;
    out_.add({line.min.x - h_, line.min.y - h_});
    out_.add({line.max.x + h_, line.max.y + h_});
  }

  void piece(std::span<const Vertex> v, bool closed, Point fallback_dir) {
    const size_t n = v.size();
    if (n == 0) return;
    if (discs_) {
      // Round caps and joins make the outline the union of discs along the
      // line, whose box is the line's grown by half the width; the
      // vertices hold the line's ends and extrema.
      for (const Vertex& x : v) {
        out_.add({x.p.x - h_, x.p.y - h_});
        out_.add({x.p.x + h_, x.p.y + h_});
      }
      return;
    }
    // Repeated points (a dash ending on a vertex) carry no direction and
    // are passed over.
    size_t segments = 0;
    Point first_t{}, prev_t{};
    Point a = v[0].p, a_out = v[0].tout;
    bool a_corner = v[0].corner;
    for (size_t j = 1; j < n + (closed ? 1 : 0); ++j) {
      const Vertex& next = v[j % n];
      if (next.p == a) {
        a_corner = a_corner || next.corner;
        a_out = next.tout;
        continue;
      }
      Point t0 = a_out, t1 = next.tin;
      if (!known(t0) || !known(t1)) {
        const Point chord = unit(sub(next.p, a));
        if (!known(t0)) t0 = chord;
        if (!known(t1)) t1 = chord;
      }
      const Point n0 = scaled({-t0.y, t0.x}, h_), n1 = scaled({-t1.y, t1.x}, h_);
      out_.add(plus(a, n0));
      out_.add(sub(a, n0));
      out_.add(plus(next.p, n1));
      out_.add(sub(next.p, n1));
      if (segments++ == 0)
        first_t = t0;
      else
        join(a, prev_t, t0, a_corner);
      prev_t = t1;
      a = next.p;
      a_out = next.tout;
      a_corner = next.corner;
    }
    if (segments == 0) {
      zero_dash(v[0].p, fallback_dir);
    } else if (closed) {
      join(v[0].p, prev_t, first_t, v[0].corner);
    } else {
      cap(v[0].p, scaled(first_t, -1));
      cap(a, prev_t);
    }
  }

 private:
  static bool known(Point t) { return t.x != 0 || t.y != 0; }
  static Point unit(Point d) {
    const double l = length(d);
    return l > 0 ? scaled(d, 1 / l) : Point{1, 0};
  }

  // The points of the circle about `p` in the axis directions within the
  // arc centred on `c` of half-angle acos(`cos_half`).
  void arc_extremes(Point p, Point c, double cos_half) {
    static constexpr std::array<Point, 4> kAxes{{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};
    for (Point d : kAxes)
      if (dot(d, c) >= cos_half - 1e-12) out_.add(plus(p, scaled(d, h_)));
  }

  void cap(Point p, Point t) {
    const Point nh = scaled({-t.y, t.x}, h_);
    switch (s_.cap) {
      case LineCap::Butt: break;
      case LineCap::Square:
        out_.add(plus(plus(p, scaled(t, h_)), nh));
        out_.add(sub(plus(p, scaled(t, h_)), nh));
        break;
      case LineCap::Round: arc_extremes(p, t, 0); break;
    }
  }

  // A dash of no length: the caps alone.
  void zero_dash(Point p, Point t) {
    t = unit(t);
    cap(p, t);
    cap(p, scaled(t, -1));
  }

  void join(Point p, Point t1, Point t2, bool corner) {
    const LineJoin kind = corner ? s_.join : LineJoin::Round;
    const double x = cross(t1, t2);
    if (std::abs(x) < 1e-12) {
      // Straight on, or turning back: a miter would be endless.
      if (dot(t1, t2) < 0 && kind == LineJoin::Round) arc_extremes(p, t1, 0);
      return;
    }
    const double side = x > 0 ? -1 : 1;
    const Point o1 = scaled({-t1.y, t1.x}, side), o2 = scaled({-t2.y, t2.x}, side);
    const Point sum = plus(o1, o2);
    const double len2 = dot(sum, sum);
    switch (kind) {
      case LineJoin::Bevel: break;
      case LineJoin::Miter: {
        // The miter's length over the stroke's width is 1 / cos(turn / 2).
        const double ratio = 2 / std::sqrt(len2);
        if (ratio <= s_.miter_limit) out_.add(plus(p, scaled(sum, 2 * h_ / len2)));
        break;
      }
      case LineJoin::Round: {
        const Point c = scaled(sum, 1 / std::sqrt(len2));
        arc_extremes(p, c, dot(o1, c));
        break;
      }
    }
  }

  const StrokeGeometry& s_;
  double h_;
  bool discs_;
  Bounds& out_;
};

// Cuts subpaths into dashes and hands each to the outliner.
class Dasher {
 public:
  Dasher(const StrokeGeometry& s, Outliner& outliner, const Flattening& flat)
      : outliner_(outliner), flat_(flat) {
    bool usable = !s.dash.empty();
    for (double d : s.dash) usable = usable && std::isfinite(d) && d >= 0;
    if (!usable) return;
    lengths_.assign(s.dash.begin(), s.dash.end());
    if (lengths_.size() % 2 == 1) lengths_.insert(lengths_.end(), s.dash.begin(), s.dash.end());
    for (double d : lengths_) total_ += d;
    if (!(total_ > 0)) {
      lengths_.clear();
      return;
    }
    phase_ = std::fmod(s.dash_phase, total_);
    if (!std::isfinite(phase_)) phase_ = 0;
    // Lengths adding up past the largest number cannot wrap a phase before
    // the start by their total (it would start an endless way in): such a
    // phase stays negative and is walked back from the pattern's end.
    if (phase_ < 0 && std::isfinite(total_)) phase_ += total_;
  }

  bool dashing() const { return !lengths_.empty(); }

  void subpath(std::vector<Vertex>& v, bool closed) {
    // Repeated points carry no direction; the first of a run keeps a
    // corner that any of them marked.
    size_t w = 0;
    for (size_t r = 0; r < v.size(); ++r) {
      // A curve's stretch back to where it started still has a length.
      if (w > 0 && v[r].p == v[w - 1].p && !v[r].has_steps()) {
        v[w - 1].corner = v[w - 1].corner || v[r].corner;
        v[w - 1].tout = v[r].tout;
        continue;
      }
      v[w++] = v[r];
    }
    v.resize(w);
    if (closed && v.size() > 1 && v.back().p == v.front().p) {
      // The stretch into the last vertex now ends at the first.
      const Vertex& back = v.back();
      Vertex& front = v.front();
      front.tin = back.tin;
      front.curve = back.curve;
      front.t_from = back.t_from;
      front.steps_begin = back.steps_begin;
      front.steps_end = back.steps_end;
      v.pop_back();
    }
    if (v.empty()) return;
    // So many dashes that walking them could take forever: the solid
    // stroke holds every one of them.
    const double periods = lengths_.empty() ? 0 : walked_length(v, closed) / total_;
    if (lengths_.empty() || !(periods <= 100000)) {
      outliner_.piece(v, closed && v.size() > 2, {1, 0});
      return;
    }
    // Room for every cut up front (the phase starts at most one period in),
    // within reason: a long pattern over a long path grows as it goes.
    const size_t cuts = std::min(static_cast<size_t>(periods + 2) * lengths_.size(), size_t{1} << 16);
    if (outliner_.discs()) {
      late_.reserve(cuts);
    } else {
      buf_.reserve(v.size() + cuts);
      pieces_.reserve(cuts / 2 + 1);
    }
    dash(v, closed);
  }

 private:
  // A vertex's direction of unit length, or the chord's.
  static Point heading(Point t, Point chord) {
    const Point u = unit_or_zero(t);
    return u.x != 0 || u.y != 0 ? u : chord;
  }

  double walked_length(const std::vector<Vertex>& v, bool closed) const {
    double len = 0;
    const size_t n = v.size();
    for (size_t k = 1; k < n + (closed ? 1 : 0); ++k) len += way_length(v[k - 1], v[k % n]);
    return len;
  }

  double way_length(const Vertex& va, const Vertex& vb) const {
    if (vb.curve < 0) return length(sub(vb.p, va.p));
    double len = 0;
    for (uint32_t j = vb.steps_begin; j < vb.steps_end; ++j) len += flat_.steps[j].len;
    return len;
  }

  // The entry of the pattern at the path's start and what is left of it.
  // Either walk ends within a few rounds of the pattern: the phase is
  // finite and, where the total is not, some entry is over a sixth of the
  // largest number.
  std::pair<size_t, double> start() const {
    const size_t n = lengths_.size();
    if (phase_ < 0) {
      size_t i = n - 1;
      double back = -phase_;
      while (back > lengths_[i]) {
        back -= lengths_[i];
        i = (i + n - 1) % n;
      }
      return {i, back};
    }
    size_t i = 0;
    double pos = phase_;
    while (pos >= lengths_[i] && pos > 0) {
      pos -= lengths_[i];
      i = (i + 1) % n;
    }
    return {i, lengths_[i] - pos};
  }

  void dash(std::vector<Vertex>& v, bool closed) {
    auto [i, left] = start();
    bool on = i % 2 == 0;
    const bool started_on = on;
    pieces_.clear();
    buf_.clear();
    late_.clear();
    placed_ = Bounds{};
    const bool discs = outliner_.discs();
    size_t piece_start = 0;
    if (on) keep(v[0]);
    const size_t n = v.size();
    const size_t segments = closed ? n : n - 1;
    bool toggled = false;
    Point dir{1, 0};
    for (size_t k = 0; k < segments; ++k) {
      const Vertex& va = v[k];
      const Vertex& vb = v[(k + 1) % n];
      // The way to `vb`: a curve's measured pieces, or the straight line.
      Point a = va.p;
      double ta = vb.t_from;
      const bool straight = vb.curve < 0;
      for (uint32_t j = vb.steps_begin; straight ? j == vb.steps_begin : j < vb.steps_end; ++j) {
        const Step* piece = straight ? nullptr : &flat_.steps[j];
        const Point b = straight ? vb.p : piece->p;
        const double tb = straight ? 0 : piece->t;
        const double len = straight ? length(sub(b, a)) : piece->len;
        if (len > 0 && std::isfinite(len)) {
          if (b != a) dir = sub(b, a);
          double s = 0;
          while (len - s > left) {
            s += left;
            if (discs) {
              if (straight)
                placed_.add(cut_at(va, vb, a, b, ta, piece, s, len).p);
              else
                late_.push_back({&va, &vb, a, b, ta, piece, s, len});
            } else {
              const Vertex cut = cut_at(va, vb, a, b, ta, piece, s, len);
              if (on) {
                buf_.push_back({cut.p, false, cut.tin, {}});
                pieces_.push_back({piece_start, buf_.size(), dir});
              } else {
                piece_start = buf_.size();
                buf_.push_back({cut.p, false, {}, cut.tin});
              }
            }
            on = !on;
            toggled = true;
            i = (i + 1) % lengths_.size();
            left = lengths_[i];
          }
          left -= len - s;
        }
        a = b;
        ta = tb;
      }
      if (on) keep(vb);
    }
    if (on && closed && !toggled) {
      outliner_.piece(v, n > 2, dir);
      return;
    }
    if (discs) {
      place_late_cuts();
      outliner_.grown(placed_);
      return;
    }
    if (on) {
      pieces_.push_back({piece_start, buf_.size(), dir});
      // A dash running over the start of a closed path joins the first one.
      if (closed && started_on && pieces_.size() > 1) {
        const Piece first = pieces_.front();
        Piece& last = pieces_.back();
        for (size_t j = first.begin + 1; j < first.end; ++j) buf_.push_back(buf_[j]);
        last.end = buf_.size();
        pieces_.erase(pieces_.begin());
      }
    }
    for (const Piece& p : pieces_)
      outliner_.piece(std::span<const Vertex>(buf_.data() + p.begin, p.end - p.begin), false, p.dir);
  }

  // The point a dash starts or ends at, `s` along the way from `a` (at
  // parameter `ta`) to `b` of length `len` from `va` to `vb`, with its
  // direction in `tin`; `piece` is the measured piece of a curve ending
  // at `b`, null on a straight way.
  Vertex cut_at(const Vertex& va, const Vertex& vb, Point a, Point b, double ta, const Step* piece,
                double s, double len) const {
    const Point ab = sub(b, a);
    auto chord = [&] {
      const double l = length(ab);
      return l > 0 ? scaled(ab, 1 / l) : Point{1, 0};
    };
    if (piece) {
      const Measured& m = flat_.curves[static_cast<size_t>(vb.curve)];
      const double t = parameter_at_length(m, ta, *piece, s);
      const Point d = unit_or_zero(m.velocity(t));
      return {m.curve.at(t), false, d.x != 0 || d.y != 0 ? d : chord()};
    }
    const double f = s / len;
    // Directions along a straight way blend those given at its ends.
    const Point along = chord();
    Point d = lerp(heading(va.tout, along), heading(vb.tin, along), f);
    const double dl = length(d);
    return {lerp(a, b, f), false, dl > 0 ? scaled(d, 1 / dl) : along};
  }

  // A dash's end on a curve not yet placed: the arguments of `cut_at`.
  struct LateCut {
    const Vertex *va, *vb;
    Point a, b;
    double ta;
    const Step* piece;
    double s, len;
  };

  // With discs along the line, only the dashes' points count, and a dash's
  // end lies on its piece's stretch between extrema, which runs within the
  // box its ends span. A piece whose span lies within the box of the points
  // already placed cannot widen it, so its cut is not sought.
  void place_late_cuts() {
    for (const LateCut& c : late_) {
      const bool inside = !placed_.empty && std::min(c.a.x, c.b.x) >= placed_.min.x &&
                          std::max(c.a.x, c.b.x) <= placed_.max.x && std::min(c.a.y, c.b.y) >= placed_.min.y &&
                          std::max(c.a.y, c.b.y) <= placed_.max.y;
      if (!inside) placed_.add(cut_at(*c.va, *c.vb, c.a, c.b, c.ta, c.piece, c.s, c.len).p);
    }
  }

  struct Piece {
    size_t begin, end;
    Point dir;
  };

  // A vertex of the path that lies in a dash; with discs only its place
  // counts.
  void keep(const Vertex& x) {
    if (outliner_.discs())
      placed_.add(x.p);
    else
      buf_.push_back(x);
  }

  Outliner& outliner_;
  const Flattening& flat_;
  std::vector<double> lengths_;
  double total_ = 0, phase_ = 0;
  std::vector<Vertex> buf_;
  std::vector<Piece> pieces_;
  std::vector<LateCut> late_;
  Bounds placed_;  // with discs: the box of the dashes' points placed so far
};


// Appends the parameters in (0, 1) where the curve's radius of curvature
// is `h`. An edge h from the curve moves at the curve's speed times
// (1 - h·curvature), so the inner edge stops and folds back there: those
// points of its fold bound the stroke as the extrema do. Where the curve
// never bends that tightly (its least speed cubed beats h times the
// greatest cross product of velocity and acceleration), nothing is sought.
void append_tight_bends(const Cubic& c, double h, std::vector<double>& turns, std::vector<double>& ts) {
  const Measured m(c);
  // velocity × acceleration, a quadratic q2·t² + q1·t + q0.
  const double q2 = -cross(m.a, m.b), q1 = 2 * cross(m.c, m.a), q0 = cross(m.c, m.b);
  auto bend = [&](double t) {
    const double v2 = dot(m.velocity(t), m.velocity(t));
    // Where the curve stops (a control point on its end point) it bends
    // without bound unless it is straight.
    if (v2 == 0) return q2 != 0 || q1 != 0 || q0 != 0 ? 1.0 : 0.0;
    return h * std::abs((q2 * t + q1) * t + q0) - v2 * std::sqrt(v2);
  };
  // Samples: the ends, where the speed turns (velocity · acceleration = 0)
  // and where the cross product turns, then an even grid between, so a
  // narrow peak of curvature at a slow turn is not stepped over.
  std::array<double, 40> at;
  size_t n = 0;
  turns.clear();
  polynomial_roots_in_unit(2 * dot(m.a, m.a), 3 * dot(m.a, m.b), dot(m.b, m.b) + 2 * dot(m.a, m.c),
                           dot(m.b, m.c), turns);
  if (q2 != 0) turns.push_back(-q1 / (2 * q2));
  double least_v2 = std::min(dot(m.c, m.c), dot(m.velocity(1), m.velocity(1)));
  double most_q = std::max(std::abs(q0), std::abs(q2 + q1 + q0));
  for (double t : turns) {
    if (!(t > 0 && t < 1)) continue;
    least_v2 = std::min(least_v2, dot(m.velocity(t), m.velocity(t)));
    most_q = std::max(most_q, std::abs((q2 * t + q1) * t + q0));
    if (n < at.size()) at[n++] = t;
  }
  if (!(h * most_q > least_v2 * std::sqrt(least_v2))) return;
  constexpr int kGrid = 32;
  for (int k = 0; k <= kGrid && n < at.size(); ++k) at[n++] = static_cast<double>(k) / kGrid;
  std::sort(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(n));
  for (size_t k = 1; k < n; ++k) {
    double lo = at[k - 1], hi = at[k];
    double f_lo = bend(lo);
    const double f_hi = bend(hi);
    if ((f_lo > 0) == (f_hi > 0) || !std::isfinite(f_lo) || !std::isfinite(f_hi)) continue;
    for (int i = 0; i < 60 && hi - lo > 1e-12; ++i) {
      const double mid = (lo + hi) / 2, f = bend(mid);
      if ((f > 0) == (f_lo > 0)) {
        lo = mid;
        f_lo = f;
      } else {
        hi = mid;
      }
    }
    const double t = (lo + hi) / 2;
    if (t > 0 && t < 1) ts.push_back(t);
  }
}

// The stroke's box is met at the curve's ends and extrema (where its
// normals are axis-aligned) and, for a stroke of half-width `tight` > 0,
// where the curve bends with radius `tight`; those become vertices. With
// dashes, each stretch between them is also measured into `flat` in
// pieces that turn little enough for the quadrature.
void flatten(const Cubic& c, double tight, Flattening* flat, std::vector<double>& ts,
             std::vector<double>& turns, std::vector<Vertex>& out) {
  c.extrema(ts);
  if (tight > 0) {
    const size_t extrema = ts.size();
    append_tight_bends(c, tight, turns, ts);
    if (ts.size() > extrema) {
      std::sort(ts.begin(), ts.end());
      ts.erase(std::unique(ts.begin(), ts.end()), ts.end());
    }
  }
  ts.push_back(1);
  const double dd = std::max(length(plus(sub(c.p0, scaled(c.p1, 2)), c.p2)),
                             length(plus(sub(c.p1, scaled(c.p2, 2)), c.p3)));
  // The chord of a step of parameter length 1/n strays at most
  // 0.75 · dd / n² from the curve; a piece spans sixteen such steps.
  const double per_unit = flat ? std::sqrt(0.75 * dd / kStrokeTolerance) / 16 : 0;
  const int index = flat ? static_cast<int>(flat->curves.size()) : -1;
  if (flat) flat->curves.emplace_back(c);
  out.back().tout = direction(c, 0);
  double from = 0;
  for (double to : ts) {
    double steps = std::ceil((to - from) * per_unit);
    if (!(steps >= 1)) steps = 1;
    const int n = static_cast<int>(std::min(steps, 256.0));
    const auto begin = static_cast<uint32_t>(flat ? flat->steps.size() : 0);
    if (flat) {
      const Measured& m = flat->curves.back();
      double t0 = from, v0 = m.speed(from);
      for (int j = 1; j <= n; ++j) {
        const double t = j == n ? to : from + (to - from) * j / n;
        const double v = m.speed(t);
        flat->steps.push_back({j == n && to == 1 ? c.p3 : c.at(t), t, arc_length(m, t0, t), v0, v});
        t0 = t;
        v0 = v;
      }
    }
    const Point d = direction(c, to);
    Vertex end{c.at(to), to == 1, d, to == 1 ? Point{} : d};
    if (flat) {
      end.curve = index;
      end.t_from = from;
      end.steps_begin = begin;
      end.steps_end = static_cast<uint32_t>(flat->steps.size());
    }
    out.push_back(end);
    from = to;
  }
  out.back().p = c.p3;
}

}  // namespace

Bounds path_bounds(const CurvePath& path) {
  Bounds b;
  std::vector<double> ts;
  walk(
      path, [&](Point p) { b.add(p); },
      [&](Point from, Point to) {
        b.add(from);
        b.add(to);
      },
      [&](const Cubic& c) {
        b.add(c.p0);
        b.add(c.p3);
        c.extrema(ts);
        for (double t : ts) b.add(c.at(t));
      },
      [] {});
  return b;
}

Bounds stroke_bounds(const CurvePath& path, const StrokeGeometry& stroke) {
  Bounds b;
  if (!(stroke.width > 0)) return b;
  Outliner outliner(stroke, b);
  Flattening flat;
  Dasher dasher(stroke, outliner, flat);
  std::vector<Vertex> sub;
  std::vector<double> ts, turns;
  // Round caps and joins bound the stroke by discs along the line, which
  // the extrema already bound; other strokes also need their tight bends.
  const double tight =
      stroke.cap == LineCap::Round && stroke.join == LineJoin::Round ? 0 : stroke.width / 2;
  auto flush = [&](bool closed) {
    if (!sub.empty()) dasher.subpath(sub, closed);
    sub.clear();
    flat.clear();
  };
  auto at = [&](Point p) {
    if (sub.empty()) sub.push_back({p, true});
  };
  walk(
      path,
      [&](Point p) {
        flush(false);
        sub.push_back({p, true});
      },
      [&](Point from, Point to) {
        at(from);
        sub.push_back({to, true});
      },
      [&](const Cubic& c) {
        at(c.p0);
        flatten(c, tight, dasher.dashing() ? &flat : nullptr, ts, turns, sub);
      },
      [&] {
        if (sub.empty()) return;
        flush(true);
      });
  flush(false);
  return b;
}

}  // namespace orvel::library
