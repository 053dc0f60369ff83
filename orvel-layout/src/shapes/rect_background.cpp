#include "orvel-layout/shapes/rect_background.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "orvel-layout/shapes/paint_eq.h"
#include "orvel-library/layout/shape_memory.h"
#include "support/expect.h"

namespace orvel::layout {

using library::Curve;
using library::CurveItem;
using library::FixedStroke;
using library::nan_to_zero;
using library::Point;
using library::Size;

void RectShapes::push_back(RectShape s) {
  support::expect(n_ < kCapacity, "a rectangle draws at most five shapes");
  new (&slots_.items[n_]) RectShape(std::move(s));
  ++n_;
}

void RectShapes::insert(size_t at, RectShape s) {
  push_back(std::move(s));
  std::rotate(begin() + static_cast<std::ptrdiff_t>(at), end() - 1, end());
}

namespace {

using OptStroke = std::optional<FixedStroke>;
using Strokes = library::Sides<OptStroke>;

Point operator-(Point a, Point b) { return {nan_to_zero(a.x - b.x), nan_to_zero(a.y - b.y)}; }
Point operator*(Point a, double k) { return {nan_to_zero(a.x * k), nan_to_zero(a.y * k)}; }
double dot(Point a, Point b) { return nan_to_zero(a.x * b.x + a.y * b.y); }

Point unit(Point v) {
  double len = std::hypot(v.x, v.y);
  if (len == 0 || !std::isfinite(len)) return {};
  return {v.x / len, v.y / len};
}

void less_checked(double a, double b) {
  support::expect(!std::isnan(a) && !std::isnan(b), "float is NaN");
}

// Sides in corner order: the side that reaches corner i going clockwise,
// and the side that leaves it.
const OptStroke& before_side(const Strokes& s, int corner) {
  switch (corner) {
    case 0:
      return s.left;
    case 1:
      return s.top;
    case 2:
      return s.right;
    default:
      return s.bottom;
  }
}
const OptStroke& after_side(const Strokes& s, int corner) {
  switch (corner) {
    case 0:
      return s.top;
    case 1:
      return s.right;
    case 2:
      return s.bottom;
    default:
      return s.left;
  }
}

int next_corner(int c) { return (c + 1) % 4; }
int prev_corner(int c) { return (c + 3) % 4; }

std::optional<double> half_width(const OptStroke& s) {
  if (!s) return std::nullopt;
  return nan_to_zero(s->thickness / 2);
}

bool solid(const FixedStroke& s) { return !s.dash || s.dash->array.empty(); }

// One corner in its own frame: the origin at the corner, x growing inwards
// from the side before it, y inwards from the side after it. The half
// widths, radii and signs that every point of the corner reads are worked
// out once, by `settle`, once the fields are set: a band asks for them
// some forty times per corner.
struct CornerGeometry {
  std::optional<double> after, before;
  double radius = 0;
  Size size;
  bool same = false;
  int corner = 0;

  void settle() {
    // A stroked side next to an unstroked one lends its half width only
    // where the corner is round enough to carry it round.
    b_ = before ? *before : (after && radius > 2 * *after) ? *after : 0;
    a_ = after ? *after : (before && radius > 2 * *before) ? *before : 0;
    mid_radius_ = std::max(nan_to_zero(radius - std::min(b_, a_)), 0.0);
    inner_radius_ = std::max(nan_to_zero(radius - 2 * std::max(b_, a_)), 0.0);
    sx_ = std::signbit(size.x) ? -1 : 1;
    sy_ = std::signbit(size.y) ? -1 : 1;
  }

  double b() const { return b_; }
  double a() const { return a_; }

  Point point(Point p) const {
    switch (corner) {
      case 0:
        return {nan_to_zero(sx_ * p.x), nan_to_zero(sy_ * p.y)};
      case 1:
        return {nan_to_zero(size.x - sx_ * p.y), nan_to_zero(sy_ * p.x)};
      case 2:
        return {nan_to_zero(size.x - sx_ * p.x), nan_to_zero(size.y - sy_ * p.y)};
      default:
        return {nan_to_zero(sx_ * p.y), nan_to_zero(size.y - sy_ * p.x)};
    }
  }

  double mid_radius() const { return mid_radius_; }
  double inner_radius() const { return inner_radius_; }

  Point local_outer() const { return {-b(), -a()}; }
  Point local_mid_center() const { return {mid_radius(), mid_radius()}; }
  Point local_inner_center() const {
    return {nan_to_zero(b() + inner_radius()), nan_to_zero(a() + inner_radius())};
  }
  Point local_outer_center() const {
    return {nan_to_zero(radius - b()), nan_to_zero(radius - a())};
  }

  Point outer() const { return point(local_outer()); }
  Point mid_center() const { return point(local_mid_center()); }
  Point mid_start() const { return point({0, mid_radius()}); }
  Point mid_end() const { return point({mid_radius(), 0}); }
  Point outer_center() const { return point(local_outer_center()); }
  Point outer_start() const { return point({-b(), nan_to_zero(radius - a())}); }
  Point outer_end() const { return point({nan_to_zero(radius - b()), -a()}); }
  Point inner_center() const { return point(local_inner_center()); }
  Point inner_start() const { return point({b(), nan_to_zero(a() + inner_radius())}); }
  Point inner_end() const { return point({nan_to_zero(b() + inner_radius()), a()}); }

  Point mid() const {
    Point c = local_mid_center();
    return point(c + unit(local_outer() - c) * mid_radius());
  }
  Point mid_inner() const {
    Point c = local_inner_center();
    return point(c + unit(local_outer() - c) * inner_radius());
  }
  // Where the ray from the inner centre through the outer point meets the
  // outer circle.
  Point mid_outer() const {
    Point ci = local_inner_center(), co = local_outer_center(), o = local_outer();
    Point d = o - ci, e = ci - co;
    double qa = dot(d, d), qb = 2 * dot(d, e), qc = nan_to_zero(dot(e, e) - radius * radius);
    double t = nan_to_zero((-qb + std::sqrt(std::max(nan_to_zero(qb * qb - 4 * qa * qc), 0.0))) /
                           (2 * qa));
    return point(ci + d * t);
  }

  bool needs_fill() const {
    if (before.has_value() != after.has_value()) return true;
    if (before && *before != *after) return true;
    double limit = before.value_or(0);
    less_checked(mid_radius(), limit);
    return mid_radius() < limit;
  }

 private:
  double b_ = 0, a_ = 0, mid_radius_ = 0, inner_radius_ = 0, sx_ = 1, sy_ = 1;
};

CornerGeometry corner_geometry(int corner, double radius, const Strokes& strokes, Size size) {
  const OptStroke& before = before_side(strokes, corner);
  const OptStroke& after = after_side(strokes, corner);
  CornerGeometry g;
  g.after = half_width(after);
  g.before = half_width(before);
  g.radius = radius;
  g.size = size;
  g.corner = corner;
  if (!before && !after) {
    g.same = true;
  } else if (before && after) {
    g.same = paint_equal(before->paint, after->paint) && dash_opt_eq(before->dash, after->dash) &&
             (solid(*before) ||
              (before->cap == after->cap && before->thickness == after->thickness));
  }
  g.settle();
  return g;
}

// A run's path is built here and copied into a curve of its exact length:
// growing the curve's list item by item reallocated it four or five times
// per band, which cost more than computing the points. The longest path,
// a band over three sides with square caps, has 23 items.
class RectPath {
 public:
  static constexpr size_t kCapacity = 24;
  RectPath() noexcept {}
  void push(CurveItem item) {
    support::expect(n_ < kCapacity, "a rectangle's path has at most 24 items");
    new (&slots_.items[n_++]) CurveItem(item);
  }
  Curve finish() const { return Curve{std::vector<CurveItem>(slots_.items, slots_.items + n_)}; }

 private:
  // Left uninitialized: only the items pushed are ever read.
  union Slots {
    Slots() {}
    CurveItem items[kCapacity];
  } slots_;
  size_t n_ = 0;
};

void move_to(RectPath& c, Point p) { c.push({CurveItem::Kind::Move, {p, {}, {}}}); }
void line_to(RectPath& c, Point p) { c.push({CurveItem::Kind::Line, {p, {}, {}}}); }
void close(RectPath& c) { c.push({CurveItem::Kind::Close, {}}); }

// One cubic from s to e approximating the circular arc about c.
void arc_cubic(RectPath& curve, Point s, Point c, Point e) {
  Point a = s - c, b = e - c;
  double q1 = dot(a, a), q2 = nan_to_zero(q1 + dot(a, b));
  double k2 = 4.0 / 3.0 * (std::sqrt(std::max(2 * q1 * q2, 0.0)) - q2) / (a.x * b.y - a.y * b.x);
  if (!std::isfinite(k2)) k2 = 0;
  Point c1 = c + a + Point{-a.y, a.x} * k2;
  Point c2 = c + b + Point{b.y, -b.x} * k2;
  curve.push({CurveItem::Kind::Cubic, {c1, c2, e}});
}
void curve_arc_move(RectPath& curve, Point s, Point c, Point e) {
  move_to(curve, s);
  arc_cubic(curve, s, c, e);
}
void curve_arc_line(RectPath& curve, Point s, Point c, Point e) {
  line_to(curve, s);
  arc_cubic(curve, s, c, e);
}

// The cap at an open end of a band, from p round to q, reaching `half`
// beyond the side.
void draw_cap(RectPath& curve, Point p, Point q, double half, library::LineCap cap) {
  Point d = q - p;
  Point dir = unit({d.y, -d.x});
  if (cap == library::LineCap::Square) {
    line_to(curve, p + dir * half);
    line_to(curve, q + dir * half);
    line_to(curve, q);
  } else {
    // The centre sits one unit back so the cubic bulges outwards.
    Point center = Point{(p.x + q.x) / 2, (p.y + q.y) / 2} - dir;
    arc_cubic(curve, p, center, q);
  }
}

library::Rc<library::Shape> shape_of(library::Geometry g, std::optional<library::Paint> fill,
                                     OptStroke stroke) {
  auto shape = library::make_rc<library::Shape>();
  shape->geometry = std::move(g);
  shape->fill = std::move(fill);
  shape->stroke = std::move(stroke);
  return shape;
}

library::Geometry curve_geometry(Curve c) {
  library::Geometry g;
  g.kind = library::Geometry::Kind::Curve;
  g.curve = std::move(c);
  return g;
}

using Corners4 = std::array<CornerGeometry, 4>;

Curve fill_curve(const Corners4& corners) {
  RectPath c;
  const CornerGeometry& tl = corners[0];
  if (tl.mid_radius() > 0)
    curve_arc_move(c, tl.mid_start(), tl.mid_center(), tl.mid_end());
  else
    move_to(c, tl.point({}));
  for (int i = 1; i < 4; ++i) {
    const CornerGeometry& g = corners[i];
    if (g.mid_radius() > 0)
      curve_arc_line(c, g.mid_start(), g.mid_center(), g.mid_end());
    else
      line_to(c, g.point({}));
  }
  close(c);
  return c.finish();
}

Curve stroked_path(int start, int end, const Corners4& corners) {
  RectPath c;
  const CornerGeometry& s = corners[start];
  if (start == end || s.mid_radius() <= 0)
    move_to(c, s.mid_end());
  else
    curve_arc_move(c, s.mid(), s.mid_center(), s.mid_end());
  for (int i = next_corner(start); i != end; i = next_corner(i)) {
    const CornerGeometry& g = corners[i];
    if (g.mid_radius() > 0)
      curve_arc_line(c, g.mid_start(), g.mid_center(), g.mid_end());
    else
      line_to(c, g.mid_end());
  }
  const CornerGeometry& e = corners[end];
  if (e.mid_radius() <= 0)
    line_to(c, e.mid_start());
  else if (start == end)
    curve_arc_line(c, e.mid_start(), e.mid_center(), e.mid_end());
  else
    curve_arc_line(c, e.mid_start(), e.mid_center(), e.mid());
  return c.finish();
}

Curve band(int start, int end, library::LineCap start_cap, library::LineCap end_cap,
           const Corners4& corners) {
  using library::LineCap;
  RectPath c;
  const CornerGeometry& s = corners[start];
  if (start == end) {
    move_to(c, s.inner_end());
    line_to(c, s.outer_end());
  } else {
    if (s.inner_radius() > 0)
      curve_arc_move(c, s.inner_end(), s.inner_center(), s.mid_inner());
    else
      move_to(c, s.inner_end());
    if (start_cap != LineCap::Butt && !s.before &&
        ((s.after && s.radius > 2 * *s.after) || s.radius == 0))
      draw_cap(c, s.mid_inner(), s.mid_outer(), s.after.value_or(0), start_cap);
    else
      line_to(c, s.mid_outer());
    if (s.radius > 0) curve_arc_line(c, s.mid_outer(), s.outer_center(), s.outer_end());
  }
  for (int i = next_corner(start); i != end; i = next_corner(i)) {
    const CornerGeometry& g = corners[i];
    if (g.radius > 0)
      curve_arc_line(c, g.outer_start(), g.outer_center(), g.outer_end());
    else
      line_to(c, g.outer());
  }
  const CornerGeometry& e = corners[end];
  if (start == end) {
    if (e.radius > 0) {
      curve_arc_line(c, e.outer_start(), e.outer_center(), e.outer_end());
    } else {
      line_to(c, e.outer());
      line_to(c, e.outer_end());
    }
    if (e.inner_radius() > 0)
      curve_arc_line(c, e.inner_end(), e.inner_center(), e.inner_start());
    else
      line_to(c, e.inner_center());
  } else {
    if (e.radius > 0)
      curve_arc_line(c, e.outer_start(), e.outer_center(), e.mid_outer());
    else
      line_to(c, e.outer());
    if (end_cap != LineCap::Butt && !e.after &&
        ((e.before && e.radius > 2 * *e.before) || e.radius == 0))
      draw_cap(c, e.mid_outer(), e.mid_inner(), e.before.value_or(0), end_cap);
    else
      line_to(c, e.mid_inner());
    if (e.inner_radius() > 0)
      curve_arc_line(c, e.mid_inner(), e.inner_center(), e.inner_start());
  }
  for (int i = prev_corner(end); i != start; i = prev_corner(i)) {
    const CornerGeometry& g = corners[i];
    if (g.inner_radius() > 0)
      curve_arc_line(c, g.inner_end(), g.inner_center(), g.inner_start());
    else
      line_to(c, g.inner_center());
  }
  close(c);
  return c.finish();
}

// One run of sides from `start` to `end` clockwise (all four when they are
// the same corner); the flag says whether it is a band, drawn on top.
std::pair<library::Rc<library::Shape>, bool> rect_border_segment(
    int start, int end, library::LineCap start_cap, library::LineCap end_cap,
    const Corners4& corners, const FixedStroke& stroke) {
  bool filled = false;
  if (solid(stroke)) {
    const int count = start == end ? 4 : (end - start + 4) % 4 + 1;
    for (int n = 0; n < count && !filled; ++n) filled = corners[(start + n) % 4].needs_fill();
  }
  if (filled)
    return {shape_of(curve_geometry(band(start, end, start_cap, end_cap, corners)), stroke.paint,
                     std::nullopt),
            true};
  return {shape_of(curve_geometry(stroked_path(start, end, corners)), std::nullopt, stroke),
          false};
}

// Every radius zero, 0 and -0 alike: the eight numbers' bits, the signs
// shifted out, or-ed together are zero only then (a NaN keeps some).
bool square_corners(const library::Corners<library::AbsRel>& radius) {
  auto bits = [](const library::AbsRel& r) {
    return std::bit_cast<std::uint64_t>(r.abs) | std::bit_cast<std::uint64_t>(r.ratio);
  };
  return ((bits(radius.top_left) | bits(radius.top_right) | bits(radius.bottom_right) |
           bits(radius.bottom_left))
          << 1) == 0;
}

// Four undashed strokes of one process colour each: the kind whose fields
// are compared in place below. The flags and kinds are or-ed, each being
// zero on a plain stroke, so each kind of field takes one test.
[[gnu::always_inline]] inline bool plain_strokes(const Strokes& s) {
  // As integers, so that the four flags are combined without a branch each.
  auto flag = [](bool f) { return static_cast<unsigned>(f); };
  if (!(flag(s.left.has_value()) & flag(s.top.has_value()) & flag(s.right.has_value()) &
        flag(s.bottom.has_value())))
    return false;
  const FixedStroke &l = *s.left, &t = *s.top, &r = *s.right, &b = *s.bottom;
  if ((flag(l.dash.has_value()) | flag(t.dash.has_value()) | flag(r.dash.has_value()) |
       flag(b.dash.has_value())) ||
      (l.paint.kind() | t.paint.kind() | r.paint.kind() | b.paint.kind()) != library::Paint::kSolid)
    return false;
  static_assert(static_cast<int>(library::ColorKind::Process) == 0);
  return (static_cast<int>(l.paint.color()->kind) | static_cast<int>(t.paint.color()->kind) |
          static_cast<int>(r.paint.color()->kind) | static_cast<int>(b.paint.color()->kind)) == 0;
}

#if !defined(__SSE2__)
// The number fields of a plain stroke as two vectors: its colour's four
// components, and its thickness and miter limit.
using Floats4 = float __attribute__((vector_size(16)));
using Doubles2 = double __attribute__((vector_size(16)));
using Lanes2 = std::int64_t __attribute__((vector_size(16)));

Floats4 components(const FixedStroke& s) {
  Floats4 v;
  std::memcpy(&v, s.paint.color()->process.c, sizeof v);
  return v;
}
Doubles2 lengths(const FixedStroke& s) { return Doubles2{s.thickness, s.miter_limit}; }
#endif

bool other_fields_equal(const FixedStroke& a, const FixedStroke& b) {
  return a.paint.color()->process.space == b.paint.color()->process.space && a.cap == b.cap &&
         a.join == b.join;
}

// Whether three sides' colour components, thickness and miter limit equal
// the top's, as floats (0 equals -0, a NaN nothing): the comparisons' masks
// and-ed as vectors and their bytes' top bits gathered by one instruction,
// so that the test is one branch, not one per field.
[[gnu::always_inline]] inline bool plain_numbers_equal(const FixedStroke& l, const FixedStroke& r,
                                                       const FixedStroke& b, const FixedStroke& t) {
#if defined(__SSE2__)
  auto colour = [](const FixedStroke& s) { return _mm_loadu_ps(s.paint.color()->process.c); };
  auto numbers = [](const FixedStroke& s) { return _mm_set_pd(s.miter_limit, s.thickness); };
  const __m128 ct = colour(t);
  const __m128d nt = numbers(t);
  const __m128 colours = _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(colour(l), ct), _mm_cmpeq_ps(colour(r), ct)),
                                    _mm_cmpeq_ps(colour(b), ct));
  const __m128d lengths = _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(numbers(l), nt), _mm_cmpeq_pd(numbers(r), nt)),
                                     _mm_cmpeq_pd(numbers(b), nt));
  return _mm_movemask_epi8(_mm_and_si128(_mm_castps_si128(colours), _mm_castpd_si128(lengths))) == 0xffff;
#else
  const Floats4 ct = components(t);
  const Doubles2 lt = lengths(t);
  const auto colours = (components(l) == ct) & (components(r) == ct) & (components(b) == ct);
  const auto numbers = (lengths(l) == lt) & (lengths(r) == lt) & (lengths(b) == lt);
  Lanes2 all;
  std::memcpy(&all, &colours, sizeof all);
  all &= numbers;
  return (all[0] & all[1]) == -1;
#endif
}

// Three plain sides equal to the top in every field. True only where
// stroke_opt_eq answers equal having met no NaN, so a false leaves the
// answer (or the stop) to it.
[[gnu::always_inline]] inline bool plain_sides_equal(const Strokes& s) {
  const FixedStroke &t = *s.top, &l = *s.left, &r = *s.right, &b = *s.bottom;
  return plain_numbers_equal(l, r, b, t) && other_fields_equal(l, t) && other_fields_equal(r, t) &&
         other_fields_equal(b, t);
}

// No stroke on any side.
bool no_strokes(const Strokes& s) { return !s.left && !s.top && !s.right && !s.bottom; }

// The same stroke on all four sides, or none on any: the sides of nearly
// every box and block, compared in place before the full comparison.
bool uniform_strokes(const Strokes& s) {
  if (plain_strokes(s) && plain_sides_equal(s)) return true;
  if (no_strokes(s)) return true;
  return stroke_opt_eq(s.left, s.top) && stroke_opt_eq(s.top, s.right) &&
         stroke_opt_eq(s.right, s.bottom);
}

// The path of nearly every box and block, built in place in the result.
RectShapes single_rect(Size size, const std::optional<library::Paint>& fill,
                       const OptStroke& stroke) {
  // Made here rather than through make_rc, which is not inlined into this
  // one caller and would cost a call on nearly every box.
  auto shape = library::Rc<library::Shape>::adopt_fresh(new library::Shape());
  shape->geometry.kind = library::Geometry::Kind::Rect;
  shape->geometry.rect = size;
  // Copied over the new shape's empty optionals, which own nothing to
  // drop: emplace would test them again, reloading each flag, since the
  // sources might alias the shape as far as the compiler knows.
  if (fill) ::new (&shape->fill) std::optional<library::Paint>(*fill);
  if (stroke) ::new (&shape->stroke) std::optional<FixedStroke>(*stroke);
  return RectShapes({{}, std::move(shape)});
}

// The plain rectangle of a solid fill (or none) and one plain stroke (or
// none), in a shape block taken in line (the allocator's call only when
// this thread keeps none). The paints are solid, so each copies its colour
// alone, and the stroke has no dash list to copy.
RectShapes plain_rect_in(void* block, Size size, const std::optional<library::Paint>& fill,
                         const FixedStroke* stroke) {
  auto shape = library::Rc<library::Shape>::adopt_fresh(::new (block) library::Shape());
  shape->geometry.kind = library::Geometry::Kind::Rect;
#if defined(__SSE2__)
  // Paired in registers: the size arrives in two, and copied as a whole it
  // was read back from its two halves' spill slots by one load, which waits
  // for both stores to reach the cache.
  _mm_storeu_pd(&shape->geometry.rect.x, _mm_unpacklo_pd(_mm_set_sd(size.x), _mm_set_sd(size.y)));
#else
  shape->geometry.rect = size;
#endif
  // Built over the new shape's empty optionals, which own nothing to drop.
  if (fill) ::new (&shape->fill) std::optional<library::Paint>(std::in_place, *fill->color());
  if (stroke)
#if defined(__cpp_aggregate_paren_init)
    // Built in place from its fields; a stroke built apart and moved in
    // costs the move of every field again. The paint is copied from the
    // stroke's own: built from its colour, it went through a temporary on
    // the stack whose pieces were read back as one, which stalls.
    ::new (&shape->stroke) std::optional<FixedStroke>(std::in_place, stroke->paint, stroke->thickness,
                                                      stroke->cap, stroke->join, std::nullopt,
                                                      stroke->miter_limit);
#else
    ::new (&shape->stroke) std::optional<FixedStroke>(
        FixedStroke{library::Paint(*stroke->paint.color()), stroke->thickness, stroke->cap,
                    stroke->join, std::nullopt, stroke->miter_limit});
#endif
  return RectShapes({{}, std::move(shape)});
}

// Every other rectangle: the full comparison of the sides, then one
// rectangle or the runs.
[[gnu::noinline]] RectShapes rect_shapes_by_sides(Size size,
                                                  const library::Corners<library::AbsRel>& radius,
                                                  const std::optional<library::Paint>& fill,
                                                  const Strokes& strokes);

}  // namespace

RectShapes rect_background_shapes(Size size, const library::Corners<library::AbsRel>& radius,
                                  const std::optional<library::Paint>& fill,
                                  const Strokes& strokes) {
  // Only where the full path would build the single rectangle without
  // meeting a NaN: the tests have no effect, so their order is free.
  if (square_corners(radius) && (!fill || fill->kind() == library::Paint::kSolid)) {
    const bool plain = plain_strokes(strokes);
    if ((plain && plain_sides_equal(strokes)) || no_strokes(strokes))
      return plain_rect_in(library::ShapeMemory::take(), size, fill, plain ? &*strokes.top : nullptr);
  }
  return rect_shapes_by_sides(size, radius, fill, strokes);
}

namespace {

// Runs of sides around rounded or differing corners; out of line, so the
// single rectangle does not set up this path's frame.
[[gnu::noinline]] RectShapes outline_shapes(Size size,
                                            const library::Corners<library::AbsRel>& radius,
                                            const std::optional<library::Paint>& fill,
                                            const Strokes& strokes);

RectShapes rect_shapes_by_sides(Size size, const library::Corners<library::AbsRel>& radius,
                                const std::optional<library::Paint>& fill, const Strokes& strokes) {
  if (uniform_strokes(strokes) && square_corners(radius))
    return single_rect(size, fill, strokes.top);
  return outline_shapes(size, radius, fill, strokes);
}

}  // namespace

namespace {

RectShapes outline_shapes(Size size, const library::Corners<library::AbsRel>& radius,
                          const std::optional<library::Paint>& fill, const Strokes& strokes) {
  RectShapes out;
  const double m = nan_to_zero(std::min(std::abs(size.x), std::abs(size.y)) / 2);
  const library::AbsRel* radii[4] = {&radius.top_left, &radius.top_right, &radius.bottom_right,
                                     &radius.bottom_left};
  Corners4 corners;
  for (int i = 0; i < 4; ++i) {
    std::optional<double> hb = half_width(before_side(strokes, i));
    std::optional<double> ha = half_width(after_side(strokes, i));
    const double limit = nan_to_zero(m + (hb && ha ? std::min(*hb, *ha) : 0));
    double part = radii[i]->ratio * 2 * limit;
    if (!std::isfinite(part)) part = 0;
    const double r = nan_to_zero(part + radii[i]->abs);
    less_checked(r, limit);
    corners[i] = corner_geometry(i, std::min(r, limit), strokes, size);
  }

  size_t k = 0;
  if (fill) {
    out.push_back({{}, shape_of(curve_geometry(fill_curve(corners)), fill, std::nullopt)});
    k = 1;
  }
  auto add = [&](int start, int end, library::LineCap start_cap, library::LineCap end_cap,
                 const FixedStroke& stroke) {
    auto [shape, on_top] = rect_border_segment(start, end, start_cap, end_cap, corners, stroke);
    if (on_top) {
      out.push_back({{}, std::move(shape)});
    } else {
      out.insert(k, {{}, std::move(shape)});
      ++k;
    }
  };

  if (std::all_of(corners.begin(), corners.end(), [](const CornerGeometry& g) { return g.same; })) {
    if (strokes.top) add(0, 0, strokes.top->cap, strokes.top->cap, *strokes.top);
    return out;
  }
  int first = 0;
  while (corners[first].same) ++first;
  int last = first, current = first;
  for (int step = 0; step < 4; ++step) {
    current = next_corner(current);
    if (corners[current].same) continue;
    const int start = last, end = current;
    last = current;
    const OptStroke& stroke = after_side(strokes, start);
    if (!stroke) continue;
    const OptStroke& closing = before_side(strokes, end);
    add(start, end, stroke->cap, closing ? closing->cap : stroke->cap, *stroke);
  }
  return out;
}

}  // namespace

}  // namespace orvel::layout
