/*
 * Provides the polygon element's record, debug output and scope, and the `regular` function
 * defined in that scope. A call reads its arguments through the casts, computes the vertices
 * around a circle, shifts them against the origin and wraps them in a polygon element.
 */
#include "orvel-library/visualize/polygon.h"

#include <cmath>
#include <numbers>

#include "orvel-library/foundations/element_glue.h"
#include "orvel-library/foundations/intake.h"
#include "orvel-library/foundations/module.h"
#include "orvel-library/foundations/native.h"
#include "orvel-library/foundations/ordering.h"
#include "orvel-library/visualize/internal_names.h"

namespace orvel::library {

template const ElementRecord& element_record<PolygonElem>();

namespace {

double zero_if_nan(double v) { return std::isnan(v) ? 0.0 : v; }

// A count of vertices, bounded before anything is allocated for it.
struct VertexCount {
  uint64_t n = 3;
};

}  // namespace

template <>
struct Cast<VertexCount> {
  static bool accepts(const Value& v) { return v.is(ValueKind::Int); }
  static HintedResult<VertexCount> cast(Value v) {
    LW_TRY(uint64_t n, usize_from_value(v));
    // The limit is enforced here, before regular_polygon_vertices reserves room for n + 1 points;
    // that function does not check it again.
    if (n > kMaxRegularPolygonVertices) return support::err(error_from_message("vertex count is too large"));
    return VertexCount{n};
  }
  static CastInfo describe() { return CastInfo::of(ValueKind::Int); }
};

// Places n + 1 points on a circle of half the size, the last one repeating the first, then moves
// them so that the smallest x and y become 0. Absolute and em parts are computed side by side.
// With size 10pt and n = 3 the result is about (8.66, 7.5), (0, 7.5), (4.33, 0), (8.66, 7.5).
std::vector<Axes<Rel>> regular_polygon_vertices(Length size, uint64_t n) {
  auto z = zero_if_nan;
  const Length r{z(size.abs * 0.5), z(size.em * 0.5)};
  const double nf = static_cast<double>(n);
  std::vector<Length> xs, ys;
  xs.reserve(n + 1);
  ys.reserve(n + 1);
  for (uint64_t j = 0; j <= n; ++j) {
    // The second term turns the figure so that its bottom edge is level: for n = 3 the start is 30
    // degrees, for n = 4 it is 45. With n = 0 the angle is infinite, its cosine and sine are NaN
    // and count as 0, and the single point ends up at the origin.
    const double theta = z(z(z(static_cast<double>(j) / nf) * 2 * std::numbers::pi) +
                           z(z(0.5 - z(1 / nf)) * std::numbers::pi));
    const double c = std::cos(theta), s = std::sin(theta);
    xs.push_back({z(z(r.abs * c) + r.abs), z(z(r.em * c) + r.em)});
    ys.push_back({z(z(r.abs * s) + r.abs), z(z(r.em * s) + r.em)});
  }
  // The offset stays only while it is strictly below the next coordinate;
  // lengths whose parts cannot be weighed take the newer one.
  auto lower = [](Length offset, Length v) {
    auto o = compare_scalar_pair(offset.abs, offset.em, v.abs, v.em);
    return o && *o == Ordering::Less ? offset : v;
  };
  // Starts from the centre of the circle, not from the first vertex.
  Length min_x = r, min_y = r;
  for (uint64_t j = 0; j <= n; ++j) {
    min_x = lower(min_x, xs[j]);
    min_y = lower(min_y, ys[j]);
  }
  std::vector<Axes<Rel>> out;
  out.reserve(n + 1);
  for (uint64_t j = 0; j <= n; ++j) {
    Length x{z(xs[j].abs - min_x.abs), z(xs[j].em - min_x.em)};
    Length y{z(ys[j].abs - min_y.abs), z(ys[j].em - min_y.em)};
    out.push_back({Rel{x, {}}, Rel{y, {}}});
  }
  return out;
}

namespace {

struct RegularPolygon {
  static constexpr NativeInfo info{
      .name = "regular",
      .title = "Regular Polygon",
      .docs = "A regular polygon, defined by its size and number of vertices.",
      .qualified_name = "polygon.regular",
      .source_file = "visualize/polygon"};
  // The entries stand in the same order as the parameters of `call`. Size defaults to 1em and
  // vertices to 3, while fill and stroke stay unset when not given.
  static auto params() {
    return std::tuple{
        Named<OptionalPaint>{"fill", "How to fill the polygon. See the general polygon's "
                                     "documentation."},
        Named<ShapeStroke>{"stroke", "How to stroke the polygon. See the general polygon's "
                                     "documentation."},
        NamedOr<Length>{"size", "The diameter of the circumcircle of the regular polygon.",
                        [] { return Value::length(Length{0, 1}); }},
        NamedOr<VertexCount>{"vertices", "The number of vertices in the polygon.",
                             [] { return Value::integer(3); }},
    };
  }
  static CastInfo returns() { return CastInfo::of(ValueKind::Content); }
  static SourceResult<Value> call(Call& call, std::optional<OptionalPaint> fill,
                                  std::optional<ShapeStroke> stroke, Length size,
                                  VertexCount count) {
    auto e = make_rc<PolygonElem>();
    e->fill = std::move(fill);
    e->stroke = std::move(stroke);
    e->vertices = regular_polygon_vertices(size, count.n);
    return Value::content(Rc<ContentHeader>(std::move(e)), &element_record<PolygonElem>(),
                          call.span);
  }
};

}  // namespace

std::string PolygonElem::debug(const ContentHeader& c) {
  return debug_with_internal_names<PolygonElem>(c);
}

const Scope* PolygonElem::scope() {
  // Built on first use and never freed, so the returned pointer stays valid for the whole run.
  static const Scope* scope = [] {
    auto* s = new Scope;
    scope_define_value(*s, Str("regular"), Value::func_native(&native_record<RegularPolygon>()));
    return s;
  }();
  return scope;
}

}  // namespace orvel::library
