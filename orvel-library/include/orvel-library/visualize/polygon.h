// The polygon element: a closed outline through its vertices, filled
// and/or stroked, and `polygon.regular`, the regular n-gon of a given
// circumcircle diameter.
//
// Contract: the element holds settings only; the polygon layout reads
// `fill` and `fill-rule` (own, else the innermost setting, else the
// default) and the stroke folded innermost over outer, where auto and none
// further out are passed over.
#pragma once

#include <optional>
#include <vector>

#include "orvel-library/foundations/element.h"
#include "orvel-library/layout/property_types.h"
#include "orvel-library/visualize/arg_readers.h"
#include "orvel-library/visualize/fill_rule.h"
#include "orvel-library/visualize/shape_stroke.h"

namespace orvel::library {

// The most vertices `polygon.regular` builds: a larger count fails with
// "vertex count is too large" instead of exhausting memory.
inline constexpr uint64_t kMaxRegularPolygonVertices = 1u << 20;

class PolygonElem : public ContentHeader {
 public:
  std::optional<OptionalPaint> fill;
  std::optional<FillRule> fill_rule;
  std::optional<ShapeStroke> stroke;
  std::vector<Axes<Rel>> vertices;

  static constexpr ElementInfo info{"polygon", "Polygon",
                                    "A closed polygon.\n\nThe polygon is defined by its corner "
                                    "points and is closed automatically.",
                                    "PolygonElem", "visualize/polygon"};
  static auto fields() {
    using E = PolygonElem;
    return FieldList{
        Settable<&E::fill>{"fill",
                           "How to fill the polygon.\n\nWhen setting a fill, the default "
                           "stroke disappears. To create a polygon with both fill and stroke, "
                           "you have to configure both.",
                           [] { return OptionalPaint(); }},
        Settable<&E::fill_rule>{"fill-rule",
                                "The drawing rule used to fill the polygon. See the curve "
                                "documentation for an example.",
                                [] { return FillRule::NonZero; }},
        Settable<&E::stroke>{"stroke",
                             "How to stroke the polygon. This can be: `{none}` to disable the "
                             "stroke; `{auto}` for a stroke of `{1pt}` black if and only if no "
                             "fill is given; or any kind of stroke.",
                             [] { return ShapeStroke::auto_(); },
                             [](ShapeStroke& inner, const ShapeStroke& outer) {
                               inner = fold_shape_stroke(std::move(inner), outer);
                             }},
        VariadicField<&E::vertices>{"vertices",
                                    "The vertices of the polygon. Each point is specified as an "
                                    "array of two relative lengths."},
    };
  }
  // `regular`.
  static const Scope* scope();
  // The fields by their internal names (`fill_rule`).
  static std::string debug(const ContentHeader& c);
};
extern template const ElementRecord& element_record<PolygonElem>();

// The n + 1 vertices of the regular n-gon whose circumcircle has diameter
// `size`, shifted so that the smallest coordinates are zero; the last
// vertex closes the outline at the first one's position.
std::vector<Axes<Rel>> regular_polygon_vertices(Length size, uint64_t n);

}  // namespace orvel::library
